#pragma once

#include "connection.h"

#include <QWidget>

class QPushButton;

/// The enlargement window: open new concepts and store words under them.
class TForm3 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm3)

public:
    explicit TForm3(QWidget* parent = nullptr);

    store::Connection ADOConnection1{QStringLiteral("enlargement")};
    QPushButton* Button2 = nullptr;

    void Button2Click(); ///< close the window
};
