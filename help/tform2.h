#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

/// The help window: the fixed help text, and Close.
class TForm2 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm2)

public:
    explicit TForm2(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click(); ///< hide the help window
};
