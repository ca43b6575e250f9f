/*
 * Builds the whole spreadsheet as one string, appended in document order: common styles, automatic
 * styles, page master, then a single table. Column widths are measured first, because the
 * "colonne0", "colonne1" styles must be declared before the table columns that name them. Rows
 * pass through cellule, which tries each text as a number, then as a date, and otherwise writes an
 * empty or a text cell. The helpers keep no state of their own; they append to the string they are
 * given, so the order of the calls is the order of the document.
 */
#include "moteur/objets/inventaire_imprimable.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "moteur/commun/nombres.h"
#include "moteur/commun/texte.h"

namespace tarvik::objets {

namespace {

// Escapes the double quote as well as the markup characters, so the result fits both between tags
// and inside the double-quoted attributes used below.
std::string xml(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size());
    for (const char c : texte) {
        switch (c) {
            case '&': sortie += "&amp;"; break;
            case '<': sortie += "&lt;"; break;
            case '>': sortie += "&gt;"; break;
            case '"': sortie += "&quot;"; break;
            // Other control characters are not allowed in XML 1.0.
            case '\t': case '\n': case '\r': sortie += c; break;
            default:
                // The cast matters: where char is signed, the bytes of accented letters are
                // negative and would be dropped as control characters. The remaining control
                // characters are left out without a replacement.
                if (static_cast<unsigned char>(c) >= 0x20) sortie += c;
        }
    }
    return sortie;
}

// False for an empty text, which is what makes nombre_lu reject "-", "12," and ",5".
bool chiffres(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// "12", "-3", "45,5" (or "45.5" with a decimal point): the value in the
// document's own form, else nothing.
std::string nombre_lu(std::string_view s, char decimale) {
    // With a decimal comma, "-45,5" gives "-45.5" and "0,5" gives "0.5", while "1 200", "+3" and
    // "45.5" give "" and stay text.
    std::string_view corps = s;
    if (!corps.empty() && corps.front() == '-') corps.remove_prefix(1);
    const auto point = corps.find(decimale);
    // Without a decimal mark, point is npos and this takes the whole of corps. The limit of 15
    // digits below matches what a double holds exactly, so a longer code is not rounded when read
    // as a number.
    const auto entier = corps.substr(0, point);
    // A leading zero ("0042") is a serial number or a code, kept as typed.
    if (!chiffres(entier) || entier.size() > 15 || (entier.size() > 1 && entier.front() == '0')) return "";
    if (point != std::string_view::npos && !chiffres(corps.substr(point + 1))) return "";
    std::string valeur(s);
    // The mark is searched for again in the full text, because point was counted without the minus
    // sign.
    if (point != std::string_view::npos) valeur[valeur.find(decimale)] = '.';
    return valeur;
}

bool date_iso(std::string_view s) {
    // The length test comes first so that s[4] and s[7] exist.
    return s.size() == 10 && s[4] == '-' && s[7] == '-' && chiffres(s.substr(0, 4)) && chiffres(s.substr(5, 2)) &&
           chiffres(s.substr(8, 2));
}

void paragraphe(std::string& sortie, std::string_view texte) {
    sortie += "<text:p>";
    sortie += xml(texte);
    sortie += "</text:p>";
}

// The style given by the caller reaches only empty and text cells; numbers and dates need their
// own styles, which carry the display format of the document's language. For those two the
// attribute holds the value to compute with, and the paragraph keeps the text as received.
void cellule(std::string& sortie, std::string_view texte, char decimale, const char* style = nullptr) {
    const std::string avec_style = style ? std::string(" table:style-name=\"") + style + "\"" : "";
    if (const auto n = nombre_lu(texte, decimale); !n.empty()) {
        sortie += "<table:table-cell table:style-name=\"nombre\" office:value-type=\"float\" office:value=\"" + n + "\">";
    } else if (date_iso(texte)) {
        sortie += "<table:table-cell table:style-name=\"date\" office:value-type=\"date\" office:date-value=\"" +
                  std::string(texte) + "\">";
    } else if (texte.empty()) {
        sortie += "<table:table-cell" + avec_style + "/>";
        // The tag written above closes itself, so the paragraph and the closing tag must be
        // skipped.
        return;
    } else {
        sortie += "<table:table-cell" + avec_style + " office:value-type=\"string\">";
    }
    paragraphe(sortie, texte);
    sortie += "</table:table-cell>";
}

void rangee(std::string& sortie, const std::vector<std::string>& cellules, char decimale, const char* style = nullptr) {
    sortie += "<table:table-row>";
    // A styled row is a heading: with '\0' as decimal mark, a column name such as "1,5" stays
    // text.
    for (const auto& c : cellules) cellule(sortie, c, style ? '\0' : decimale, style);
    sortie += "</table:table-row>";
}

void titre(std::string& sortie, std::string_view texte) {
    // Written as a string directly rather than through cellule, which would turn a title made only
    // of digits into a number.
    sortie += "<table:table-row><table:table-cell table:style-name=\"titre\" office:value-type=\"string\">";
    paragraphe(sortie, texte);
    sortie += "</table:table-cell></table:table-row>";
}

// Each column as wide as its longest line of text (Calc does not size
// columns when it opens a file), within bounds; the page then scales the
// whole to one width.
std::vector<std::string> largeurs_colonnes(const InventaireImprimable& inv) {
    std::vector<std::size_t> caracteres;
    const auto mesurer = [&](std::size_t i, std::string_view texte) {
        // Rows may differ in length; the list grows to the longest one, and its final size is the
        // number of columns declared in the table.
        if (caracteres.size() <= i) caracteres.resize(i + 1, 0);
        std::size_t debut = 0;
        // With "ab\ncd", debut goes 0, 3, 6 and the loop stops past size 5. The "<=" lets an empty
        // text run once, with a length of 0.
        while (debut <= texte.size()) {
            const auto fin = std::min(texte.find('\n', debut), texte.size());
            caracteres[i] = std::max(caracteres[i], std::min<std::size_t>(nombre_caracteres(texte.substr(debut, fin - debut)), 60));
            debut = fin + 1;
        }
    };
    // The titles are not measured, so a long one does not widen the first column.
    for (const auto& [libelle, valeur] : inv.entete) {
        mesurer(0, libelle);
        mesurer(1, valeur);
    }
    for (const auto* lignes : {&inv.lignes, &inv.ecartes})
        for (const auto& l : *lignes)
            for (std::size_t i = 0; i < l.size(); ++i) mesurer(i, l[i]);
    std::vector<std::string> largeurs;
    for (const auto n : caracteres) {
        // 10 characters give 0.21 * 10 + 0.4 = 2.5 cm. Up to 3 characters fall to the minimum of
        // 1.2 cm, and from 46 on the maximum of 10 cm applies.
        const double cm = std::clamp(0.21 * static_cast<double>(n) + 0.4, 1.2, 10.0);
        largeurs.push_back(chiffres_fixes(cm, 2) + "cm");
    }
    return largeurs;
}

// The XML declaration has to be the very first thing in the document, so no space or line break
// may come before it.
constexpr std::string_view entete_document = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
)";

}  // namespace

std::string inventaire_imprimable_fods(const InventaireImprimable& inv) {
    std::string s(entete_document);
    // The day, month and year in the order of the document's language.
    s += "<office:styles><style:default-style style:family=\"table-cell\"><style:text-properties fo:language=\"" +
         xml(inv.langue) + "\" fo:country=\"" + xml(inv.pays) + "\"/></style:default-style>";
    const std::string locale = " number:language=\"" + xml(inv.langue) + "\" number:country=\"" + xml(inv.pays) + "\"";
    s += "<number:date-style style:name=\"jour\" number:automatic-order=\"true\"" + locale +
         "><number:day number:style=\"long\"/><number:text>/</number:text><number:month number:style=\"long\"/>"
         "<number:text>/</number:text><number:year number:style=\"long\"/></number:date-style>";
    // The general format, in the document's language (its decimal mark).
    s += "<number:number-style style:name=\"general\"" + locale +
         "><number:number number:min-integer-digits=\"1\"/></number:number-style></office:styles>";
    // One page across, and a height of 0 leaves the number of pages down free. The style names
    // "titre", "gras", "date" and "nombre" must match those written by the cell helpers, and the
    // last two point to the "jour" and "general" formats declared above.
    s += "<office:automatic-styles>"
         "<style:page-layout style:name=\"a4\"><style:page-layout-properties fo:page-width=\"29.7cm\""
         " fo:page-height=\"21cm\" style:print-orientation=\"landscape\" fo:margin-top=\"1.2cm\""
         " fo:margin-bottom=\"1.2cm\" fo:margin-left=\"1.2cm\" fo:margin-right=\"1.2cm\" style:scale-to-X=\"1\""
         " style:scale-to-Y=\"0\"/></style:page-layout>"
         "<style:style style:name=\"titre\" style:family=\"table-cell\"><style:text-properties fo:font-size=\"14pt\""
         " fo:font-weight=\"bold\"/></style:style>"
         "<style:style style:name=\"gras\" style:family=\"table-cell\"><style:text-properties fo:font-weight=\"bold\"/>"
         "</style:style>"
         "<style:style style:name=\"date\" style:family=\"table-cell\" style:data-style-name=\"jour\"/>"
         "<style:style style:name=\"nombre\" style:family=\"table-cell\" style:data-style-name=\"general\"/>"
         ;
    const auto largeurs = largeurs_colonnes(inv);
    for (std::size_t i = 0; i < largeurs.size(); ++i)
        s += "<style:style style:name=\"colonne" + std::to_string(i) +
             "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"" + largeurs[i] +
             "\"/></style:style>";
    s += "</office:automatic-styles>";
    s += "<office:master-styles><style:master-page style:name=\"Default\" style:page-layout-name=\"a4\">"
         "<style:header style:display=\"false\"/><style:footer style:display=\"false\"/></style:master-page>"
         "</office:master-styles>";
    s += "<office:body><office:spreadsheet><table:table table:name=\"" + xml(inv.titre.substr(0, 31)) + "\">";
    // Same count and numbering as the styles above; the columns have to precede the first row.
    for (std::size_t i = 0; i < largeurs.size(); ++i)
        s += "<table:table-column table:style-name=\"colonne" + std::to_string(i) + "\"/>";
    titre(s, inv.titre);
    for (const auto& [libelle, valeur] : inv.entete) {
        s += "<table:table-row>";
        cellule(s, libelle, '\0', "gras");
        // The value is read with the document's decimal mark, so a total such as "1250,50" becomes
        // a real number beside its bold label.
        cellule(s, valeur, inv.decimale);
        s += "</table:table-row>";
    }
    s += "<table:table-row><table:table-cell/></table:table-row>";
    // Only row 0, the column names, is bold.
    for (std::size_t i = 0; i < inv.lignes.size(); ++i)
        rangee(s, inv.lignes[i], inv.decimale, i == 0 ? "gras" : nullptr);
    if (!inv.ecartes.empty()) {
        s += "<table:table-row><table:table-cell/></table:table-row>";
        titre(s, inv.titre_ecartes);
        // These rows have no heading of their own, so they are all written as plain data.
        for (const auto& l : inv.ecartes) rangee(s, l, inv.decimale);
    }
    s += "</table:table></office:spreadsheet></office:body></office:document>\n";
    return s;
}

}  // namespace tarvik::objets
