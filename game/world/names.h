#pragma once
// The names every behaviour shares: the tags by which behaviours find one another and
// recognise what touches them, the scene names, and the keys of the stored preferences.
// Comparisons are exact and case-sensitive.
#include <string_view>

namespace game {

namespace tags {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view rastgele = "rastgele";  // asteroid field and kill score
inline constexpr std::string_view fuelbar = "fuelbar";
inline constexpr std::string_view bulletbar = "bulletbar";
inline constexpr std::string_view roketkontrol = "roketkontrol";  // supply spawner
inline constexpr std::string_view jet = "jet";                    // jet spawner
inline constexpr std::string_view MainCamera = "MainCamera";
inline constexpr std::string_view pause = "pause";
inline constexpr std::string_view menukontrol = "menukontrol";
inline constexpr std::string_view reklam = "reklam";  // advert manager
inline constexpr std::string_view privacy = "privacy";
inline constexpr std::string_view panel1 = "panel1";
inline constexpr std::string_view panel2 = "panel2";
inline constexpr std::string_view panel3 = "panel3";
// On-screen controls of a main level.
inline constexpr std::string_view sol = "sol";
inline constexpr std::string_view sag = "sag";
inline constexpr std::string_view yukari = "yukari";
inline constexpr std::string_view asagi = "asagi";
inline constexpr std::string_view ates = "ates";
// Projectiles and land.
inline constexpr std::string_view kursun = "kursun";    // the player's bullet
inline constexpr std::string_view kursun1 = "kursun1";  // enemy projectiles
inline constexpr std::string_view fbullet1 = "fbullet1";
inline constexpr std::string_view sbullet = "sbullet";
inline constexpr std::string_view wbullet1 = "wbullet1";
inline constexpr std::string_view arazi = "arazi";      // land that destroys the craft
inline constexpr std::string_view terrain = "terrain";  // land that others pass unharmed
// Pilot series: "dusman".."dusman6", "enemyspace".."enemyspace8", "fighter1".., "starship1"..
}  // namespace tags

namespace scenes {
inline constexpr std::string_view mainmenu = "mainmenu";
inline constexpr std::string_view first_level = "1";
}  // namespace scenes

namespace keys {
inline constexpr const char* kayit = "kayit";                      // level last entered
inline constexpr const char* jokersayaci = "jokersayaci";          // joker granted
inline constexpr const char* reklamicinsayac = "reklamicinsayac";  // menu visits for adverts
inline constexpr const char* odul = "odul";                        // reward pending
// The player's settings (the window reads them too) and the best level reached.
inline constexpr const char* muziksesi = "muziksesi";      // music volume, 0..100
inline constexpr const char* efektsesi = "efektsesi";      // effects volume, 0..100
inline constexpr const char* pedboyu = "pedboyu";          // touch pad size, percent
inline constexpr const char* solak = "solak";              // 1: pads mirrored for the left hand
inline constexpr const char* terskontrol = "terskontrol";  // 1: look up and down turned over
inline constexpr const char* enyuksek = "enyuksek";        // best level reached
}  // namespace keys

}  // namespace game
