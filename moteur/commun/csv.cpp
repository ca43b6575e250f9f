#include "moteur/commun/csv.h"

#include "moteur/commun/erreur.h"

namespace tarvik {

namespace {

bool est_chiffre(char c) { return c >= '0' && c <= '9'; }

bool ressemble_a_une_formule(std::string_view cellule) {
    if (cellule.empty()) return false;
    switch (cellule.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r': return !est_nombre_simple(cellule);
        default: return false;
    }
}

}  // namespace

bool est_nombre_simple(std::string_view cellule) {
    if (!cellule.empty() && cellule.front() == '-') cellule.remove_prefix(1);
    const auto virgule = cellule.find_first_of(".,");
    const auto entiere = cellule.substr(0, virgule);
    const auto decimale = virgule == std::string_view::npos ? std::string_view("0") : cellule.substr(virgule + 1);
    const auto que_des_chiffres = [](std::string_view t) {
        if (t.empty()) return false;
        for (char c : t)
            if (!est_chiffre(c)) return false;
        return true;
    };
    return que_des_chiffres(entiere) && que_des_chiffres(decimale);
}

std::string cellule_csv(std::string_view cellule, char separateur) {
    std::string texte = ressemble_a_une_formule(cellule) ? "'" + std::string(cellule) : std::string(cellule);
    if (texte.find_first_of(std::string{separateur, '"', '\r', '\n'}) == std::string::npos) return texte;
    std::string cite = "\"";
    for (char c : texte) {
        if (c == '"') cite += '"';
        cite += c;
    }
    return cite + '"';
}

std::string texte_csv(const std::vector<std::vector<std::string>>& lignes, char separateur) {
    std::string sortie;
    for (const auto& ligne : lignes) {
        std::string texte;
        for (std::size_t i = 0; i < ligne.size(); ++i) {
            if (i) texte += separateur;
            texte += cellule_csv(ligne[i], separateur);
        }
        sortie += texte.empty() ? "\"\"" : texte;
        sortie += '\n';
    }
    return sortie;
}

std::vector<std::vector<std::string>> lire_csv(std::string_view t) {
    std::vector<std::vector<std::string>> lignes;
    std::vector<std::string> ligne;
    std::string champ;
    bool dans_ligne = false;
    std::size_t i = 0;
    auto finir_ligne = [&] {
        ligne.push_back(std::move(champ));
        champ.clear();
        lignes.push_back(std::move(ligne));
        ligne.clear();
        dans_ligne = false;
    };
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"' && champ.empty()) {
            dans_ligne = true;
            ++i;
            for (;;) {
                if (i >= t.size()) throw Erreur("CSV : guillemet non refermé");
                if (t[i] == '"') {
                    if (i + 1 < t.size() && t[i + 1] == '"') {
                        champ += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                champ += t[i++];
            }
            if (i < t.size() && t[i] != ',' && t[i] != '\n' && t[i] != '\r')
                throw Erreur("CSV : texte après un champ entre guillemets");
            continue;
        }
        if (c == ',') {
            ligne.push_back(std::move(champ));
            champ.clear();
            dans_ligne = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
            finir_ligne();
        } else {
            champ += c;
            dans_ligne = true;
        }
        ++i;
    }
    if (dans_ligne || !champ.empty()) finir_ligne();
    return lignes;
}

}  // namespace tarvik
