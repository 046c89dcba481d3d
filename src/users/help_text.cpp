/*
 * Answers a help topic code with a heading and a body text. Both public functions put the code
 * through the same check, so a known topic gets both, and an unknown one gets an empty heading and
 * the fallback text. Nothing is kept between calls.
 */
#include "users/help_text.h"

#include "common/codepage.h"

namespace irv {

namespace {

// Trimming and upper-casing come before the comparison, so " hasla " becomes "HASLA" and matches,
// while an empty topic does not.
bool is_hasla(std::string_view topic) { return upper_utf8(trim(topic)) == "HASLA"; }

// Adjacent literals are joined into one string, so a paragraph ends only at "\n", and each wrapped
// piece needs its own blank before the break or two words run together. The text repeats rules
// that the login code carries out, such as typing the first password twice, and must change along
// with them.
constexpr const char* kHaslaText =
    "Każdy program rodziny prowadzi własny plik użytkowników w swoim folderze roboczym, dlatego "
    "użytkowników określa się osobno w każdym z nich, choć zasady są wszędzie te same.\n"
    "\n"
    "EWIDENCJA ŚRODKÓW TRWAŁYCH\n"
    "1. Identyfikator (login) ma cztery znaki. Nadaje go administrator w tym oknie, po podaniu "
    "hasła ogólnego instalacji. Identyfikatora raz nadanego nie można później zmienić.\n"
    "2. Hasło podaje sam użytkownik przy pierwszym logowaniu, dwukrotnie, a program zapamiętuje "
    "je wyłącznie w postaci zaszyfrowanej. Hasło ma najwyżej 12 znaków; wielkość liter i odstępy "
    "na początku i końcu nie mają znaczenia. Gdy użytkownik zapomni hasła, administrator usuwa je "
    "przyciskiem \"Usuń hasło\", a użytkownik przy następnym logowaniu podaje nowe.\n"
    "3. Uprawnienia nadaje administrator jako ciąg liter z legendy okna, w dowolnej kolejności, "
    "także rozdzielonych przecinkami, np. \"D,S,,Z\". W tym programie znaczenie mają litery: "
    "A - może usuwać karty środków oraz dopisywać, poprawiać i archiwizować pracowników; "
    "D - może dopisywać, poprawiać i archiwizować pracowników; O - w styczniu może poprawiać "
    "wartości na karcie środka (prawy przycisk myszy na polu wartości).\n"
    "4. Przycisk \"BLOKADA\" od razu blokuje pokazanego użytkownika: nie zaloguje się, dopóki "
    "administrator nie poprawi jego uprawnień i nie zapisze zmiany.\n"
    "\n"
    "KADRY I PŁACE\n"
    "Identyfikator czteroznakowy nadaje administrator po haśle ogólnym, hasło podaje użytkownik "
    "przy pierwszym logowaniu, a uprawnienia są ciągiem liter z legendy, jak wyżej.\n"
    "\n"
    "SPRZEDAŻ I MAGAZYN\n"
    "Identyfikator czteroznakowy nadaje administrator po haśle ogólnym, hasło podaje użytkownik "
    "przy pierwszym logowaniu, a uprawnienia są ciągiem liter z legendy, jak wyżej.\n"
    "\n"
    "LITERY UPRAWNIEŃ\n"
    "A - administrator\n"
    "D - dyspozytor (kierownik)\n"
    "S - sprzedaż (doradca)\n"
    "Z - zakupy (magazynier)\n"
    "K - kasa\n"
    "B - bank\n"
    "M - mistrz\n"
    "R - recepcja\n"
    "U - uczeń\n"
    "G - gwarancje\n"
    "KL - zarządzanie klientami\n"
    "BLOKADA - użytkownik zablokowany\n";

}  // namespace

std::string krx_help_heading(std::string_view topic) {
  return is_hasla(topic) ? "Definiowanie indentyfikatorów i uprawnień" : std::string();
}

std::string krx_help_text(std::string_view topic) { return is_hasla(topic) ? kHaslaText : kHelpUnknownTopic; }

}  // namespace irv
