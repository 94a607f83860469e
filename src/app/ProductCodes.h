// The product codes, kept and sent reversed, as the settings, the logon and the user list
// use them.
#pragma once

namespace product {
constexpr const char* Starcraft = "RATS";
constexpr const char* BroodWar = "PXES";
constexpr const char* StarcraftJapan = "RTSJ";
constexpr const char* StarcraftShareware = "RHSS";
constexpr const char* Warcraft2 = "NB2W";
constexpr const char* Diablo2 = "VD2D";
constexpr const char* LordOfDestruction = "PX2D";
constexpr const char* Warcraft3 = "3RAW";
constexpr const char* Chat = "TAHC";
constexpr const char* Diablo = "LTRD";
constexpr const char* DiabloShareware = "RHSD";
} // namespace product
