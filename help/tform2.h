#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace help {

/// The help window: the fixed help text in an editable memo, and Close. Built once with its
/// text and hidden; hiding keeps whatever the user typed and the scroll position.
class TForm2 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm2)

public:
    explicit TForm2(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;

    // Close: hide the help window; its text stays as the user left it.
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shownBefore = false;
};

} // namespace help
