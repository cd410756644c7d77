// Which of the main window's controls belongs to which language, and the handler of each.
#include "lookup/tform1.h"

#include "controls/glyphbutton.h"

#include <QLineEdit>

namespace lookup {

using store::LanguageCode;

// In catalogue order. The search flags are BitBtn1 to BitBtn6 and the translation flags BitBtn7
// to BitBtn12 from the top of the panel down; the search boxes Edit1 to Edit6 in the order
// English, German, French, Hungarian, Dutch, Polish.
const std::array<TForm1::LanguageControls, 6> TForm1::Languages = {{
    {LanguageCode::EN, &TForm1::Edit1, &TForm1::BitBtn2, &TForm1::BitBtn8, &TForm1::Edit1Change,
     &TForm1::BitBtn2Click, &TForm1::BitBtn8Click},
    {LanguageCode::FR, &TForm1::Edit3, &TForm1::BitBtn4, &TForm1::BitBtn10, &TForm1::Edit3Change,
     &TForm1::BitBtn4Click, &TForm1::BitBtn10Click},
    {LanguageCode::DE, &TForm1::Edit2, &TForm1::BitBtn3, &TForm1::BitBtn9, &TForm1::Edit2Change,
     &TForm1::BitBtn3Click, &TForm1::BitBtn9Click},
    {LanguageCode::HU, &TForm1::Edit4, &TForm1::BitBtn1, &TForm1::BitBtn7, &TForm1::Edit4Change,
     &TForm1::BitBtn1Click, &TForm1::BitBtn7Click},
    {LanguageCode::NL, &TForm1::Edit5, &TForm1::BitBtn5, &TForm1::BitBtn11, &TForm1::Edit5Change,
     &TForm1::BitBtn5Click, &TForm1::BitBtn11Click},
    {LanguageCode::PL, &TForm1::Edit6, &TForm1::BitBtn6, &TForm1::BitBtn12, &TForm1::Edit6Change,
     &TForm1::BitBtn6Click, &TForm1::BitBtn12Click},
}};

const TForm1::LanguageControls& TForm1::controlsOf(const store::Language& l) {
    const LanguageControls& c = Languages[static_cast<std::size_t>(l.code)];
    Q_ASSERT(c.language == l.code);
    return c;
}

QLineEdit* TForm1::searchBox(const store::Language& l) const {
    return this->*controlsOf(l).searchBox;
}

controls::GlyphButton* TForm1::searchFlag(const store::Language& l) const {
    return this->*controlsOf(l).searchFlag;
}

controls::GlyphButton* TForm1::translationFlag(const store::Language& l) const {
    return this->*controlsOf(l).translationFlag;
}

} // namespace lookup
