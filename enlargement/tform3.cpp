#include "tform3.h"

#include "guard.h"

#include <QPushButton>

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Enlargement"));
    setWindowFlags(Qt::Window);
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(616, 488, 105, 49);
    shell::wire(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
}

void TForm3::Button2Click() {
    close();
}
