// Which of the enlargement window's controls and commands belongs to which language, and the
// handler of each.
#include "enlargement/tform3.h"

namespace enlargement {

using store::LanguageCode;

// In catalogue order. The edits Edit1 to Edit6 go English, German, French, Hungarian, Dutch,
// Polish from the top down, each with its Save word button beside it; ADOCommand1 to
// ADOCommand6 follow the catalogue.
const std::array<TForm3::LanguageControls, 6> TForm3::Languages = {{
    {LanguageCode::EN, &TForm3::Edit1, &TForm3::Button3, &TForm3::BitBtn2, &TForm3::ADOCommand1,
     &TForm3::Button3Click, &TForm3::BitBtn2Click},
    {LanguageCode::FR, &TForm3::Edit3, &TForm3::Button4, &TForm3::BitBtn4, &TForm3::ADOCommand2,
     &TForm3::Button4Click, &TForm3::BitBtn4Click},
    {LanguageCode::DE, &TForm3::Edit2, &TForm3::Button5, &TForm3::BitBtn3, &TForm3::ADOCommand3,
     &TForm3::Button5Click, &TForm3::BitBtn3Click},
    {LanguageCode::HU, &TForm3::Edit4, &TForm3::Button6, &TForm3::BitBtn1, &TForm3::ADOCommand4,
     &TForm3::Button6Click, &TForm3::BitBtn1Click},
    {LanguageCode::NL, &TForm3::Edit5, &TForm3::Button7, &TForm3::BitBtn5, &TForm3::ADOCommand5,
     &TForm3::Button7Click, &TForm3::BitBtn5Click},
    {LanguageCode::PL, &TForm3::Edit6, &TForm3::Button8, &TForm3::BitBtn6, &TForm3::ADOCommand6,
     &TForm3::Button8Click, &TForm3::BitBtn6Click},
}};

const TForm3::LanguageControls& TForm3::controlsOf(const store::Language& l) {
    const LanguageControls& c = Languages[static_cast<std::size_t>(l.code)];
    Q_ASSERT(c.language == l.code);
    return c;
}

} // namespace enlargement
