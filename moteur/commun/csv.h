// CSV text for files a household opens in a spreadsheet: fields quoted only
// when they hold the separator, a double quote, CR or LF (inner quotes
// doubled), one LF after each row, and an empty row written as "". Cells
// come from the household and from linked devices, so a cell a spreadsheet
// would run as a formula (=, +, -, @, tab or CR first) is written with a
// leading single quote, which makes it text; a plain decimal number such as
// "-1,5" is left as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// True for "12", "-3", "1.5", "-1,5": digits, at most one '.' or ',' between
// digits, an optional leading minus.
bool est_nombre_simple(std::string_view cellule);

// The cell as written: quoted when needed, defused when formula-like.
std::string cellule_csv(std::string_view cellule, char separateur);

std::string texte_csv(const std::vector<std::vector<std::string>>& lignes, char separateur);

// The records of a CSV text (RFC 4180: commas, double quotes, CRLF or LF).
// An unclosed quote or text after a closing quote is an error.
std::vector<std::vector<std::string>> lire_csv(std::string_view texte);

}  // namespace tarvik
