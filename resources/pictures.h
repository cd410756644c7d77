#pragma once

// Resource paths of the windows' pictures (drawn by resources/generator, embedded at build time).
namespace pictures {
inline constexpr const char* Wave = ":/pictures/wave.jpg";       // JPEG 640 x 480, main backdrop
inline constexpr const char* Sponsor = ":/pictures/sponsor.bmp"; // BMP 236 x 163, 24 bpp
inline constexpr const char* Credits = ":/pictures/credits.jpg"; // JPEG 220 x 277
inline constexpr const char* HelpGlyph = ":/pictures/help.bmp";  // BMP 74 x 89, 24 bpp
inline constexpr const char* EuFlag =
    ":/pictures/eu-flag.jpg"; // JPEG 470 x 300, enlargement backdrop
inline constexpr const char* FlagEN = ":/pictures/flag-en.bmp"; // BMP 79 x 51
inline constexpr const char* FlagFR = ":/pictures/flag-fr.bmp"; // BMP 79 x 51
inline constexpr const char* FlagDE = ":/pictures/flag-de.bmp"; // BMP 80 x 51
inline constexpr const char* FlagHU = ":/pictures/flag-hu.bmp"; // BMP 80 x 51
inline constexpr const char* FlagNL = ":/pictures/flag-nl.bmp"; // BMP 80 x 51
inline constexpr const char* FlagPL = ":/pictures/flag-pl.bmp"; // BMP 79 x 51
} // namespace pictures
