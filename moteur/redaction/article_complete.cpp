// Checks of the model's item fields against the dictated sentence.
#include "moteur/redaction/article_complete.h"

#include <array>
#include <charconv>
#include <cmath>
#include <set>

#include "moteur/assistant/nombres_textes.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/saisie_vocale/jetons.h"

namespace tarvik::redaction {

namespace {

// Fills the gaps of a dictated stock item from a model's free-form answer, trusting no value as it
// comes. completer_article cuts the JSON object out of the answer, collects the numbers found in
// the sentence, then offers each still empty field one candidate. Text and number readers turn the
// loose JSON values into optionals, so a missing, null or unreadable value leaves its field alone.
// Numbers and the year of a date must match the sentence's set, while texts are only trimmed and
// cut. The pack conversion comes last, after those checks.
constexpr std::array<std::string_view, 8> categories = {"eau",     "nourriture", "medicaments", "hygiene",
                                                         "energie", "outillage",  "semences",    "autre"};

std::string minuscules_ascii(std::string texte) {
    for (char& c : texte)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return texte;
}

// Returns a reference in every case: a missing field yields the shared static null, which the
// readers below turn into nullopt. The reference to a found field lives only as long as objet.
const nlohmann::json& champ(const nlohmann::json& objet, const char* nom) {
    static const nlohmann::json rien;
    if (!objet.is_object()) return rien;
    const auto it = objet.find(nom);
    return it == objet.end() ? rien : *it;
}

bool chiffres(std::string_view t) {
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// Ignores the from_chars result, so callers must check the digits first, as date_acceptee does
// with chiffres; the slices there have two or four digits and cannot overflow.
std::int64_t entier(std::string_view t) {
    std::int64_t n = 0;
    std::from_chars(t.data(), t.data() + t.size(), n);
    return n;
}

// YYYY-MM-DD of a real day whose year the sentence says.
bool date_acceptee(const std::string& date, const std::set<std::string>& nombres) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    const std::string_view t(date);
    if (!chiffres(t.substr(0, 4)) || !chiffres(t.substr(5, 2)) || !chiffres(t.substr(8, 2))) return false;
    if (!nombres.contains(date.substr(0, 4))) return false;
    // The rebuilt date must equal the text, so a day such as 2027-02-30 does not pass. Only the
    // year is looked up in the sentence's numbers; the month and day are not.
    return saisie_vocale::date_iso(entier(t.substr(0, 4)), entier(t.substr(5, 2)), entier(t.substr(8, 2))) == date;
}

}  // namespace

std::optional<std::string> texte_json(const nlohmann::json& valeur, std::size_t max) {
    if (!valeur.is_string()) return std::nullopt;
    const std::string texte = rogner_blancs(valeur.get_ref<const std::string&>());
    if (texte.empty() || minuscules_ascii(texte) == "null") return std::nullopt;
    return debut_caracteres(texte, max);
}

std::optional<double> nombre_json(const nlohmann::json& valeur) {
    if (valeur.is_number()) return valeur.get<double>();
    if (!valeur.is_string()) return std::nullopt;
    std::string texte = rogner_blancs(valeur.get_ref<const std::string&>());
    for (char& c : texte)
        if (c == ',') c = '.';
    double n = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), n, std::chars_format::fixed);
    // The whole text must be consumed: "1,5" gives 1.5, but "6 bouteilles" stops at the space and
    // is refused. The isfinite test is needed because from_chars also reads "inf" and "nan".
    if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size() || !std::isfinite(n)) return std::nullopt;
    return n;
}

std::string ecrire_nombre(double valeur) {
    // Fixed notation of the largest double takes 309 digits and the tiniest ones stay under 400
    // characters, so to_chars cannot run out of room.
    std::array<char, 400> tampon{};
    const auto r = std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur, std::chars_format::fixed);
    return std::string(tampon.data(), r.ptr);
}

ArticleComplete completer_article(saisie_vocale::ArticleDicte article, std::string_view reponse, std::string_view phrase) {
    const auto debut = reponse.find('{');
    // First "{" to last "}" drops any words around the object. With "} {" the last brace comes
    // before the first, hence the fin < debut test, without which the length below would wrap
    // around.
    const auto fin = reponse.rfind('}');
    if (debut == std::string_view::npos || fin == std::string_view::npos || fin < debut)
        throw Erreur("réponse du modèle sans fiche JSON");
    nlohmann::json fiche;
    try {
        fiche = nlohmann::json::parse(reponse.substr(debut, fin - debut + 1));
    } catch (const nlohmann::json::exception& e) {
        // The parser quotes what it read: kept short and printable.
        throw Erreur(extrait_pour_message(e.what(), 300));
    }

    std::set<std::string> nombres = assistant::nombres_du_texte(rogner_blancs_vue(phrase));
    // "1" always counts as said, so a value of one passes even when the sentence holds no such
    // number.
    nombres.insert("1");
    // Compares as text, which is why ecrire_nombre writes 2.0 as "2": the string has to match the
    // set's spelling exactly.
    const auto dit = [&](double v) { return nombres.contains(ecrire_nombre(v)); };

    ArticleComplete c;
    const auto texte = [&](std::optional<std::string>& cible, const char* nom, std::size_t max) {
        // A value already dictated wins, and the model's answer for that field is not even read.
        if (cible) return;
        if (auto v = texte_json(champ(fiche, nom), max)) {
            cible = std::move(v);
            c.completes.emplace_back(nom);
        }
    };
    const auto nombre = [&](std::optional<double>& cible, const char* nom, auto&& accepte) {
        if (cible) return;
        const auto v = nombre_json(champ(fiche, nom));
        // A missing, unreadable, zero or negative value is skipped without being listed in
        // ecartes; only a positive number the check refuses is listed there.
        if (!v || *v <= 0) return;
        if (accepte(*v)) {
            cible = v;
            c.completes.emplace_back(nom);
        } else {
            c.ecartes.emplace_back(nom);
        }
    };

    if (!article.categorie) {
        // Anything outside the list is dropped without a word, as the interface expects.
        const auto v = texte_json(champ(fiche, "categorie"), 20);
        if (v && std::find(categories.begin(), categories.end(), *v) != categories.end()) {
            article.categorie = v;
            c.completes.emplace_back("categorie");
        }
    }
    texte(article.nom, "nom", 60);
    texte(article.unite, "unite", 20);
    texte(article.emplacement, "emplacement", 40);
    nombre(article.quantite, "quantite", dit);
    // Also accepts a litre value whose hundredfold or thousandfold was said: 0.5 passes when the
    // set holds "50" or "500".
    nombre(article.litres_par_unite, "litres_par_unite", [&](double v) { return dit(v) || dit(v * 100) || dit(v * 1000); });
    if (!article.peremption) {
        // Cut to 10 characters before the check, so "2027-03-01T00:00" is judged as "2027-03-01".
        if (auto v = texte_json(champ(fiche, "peremption"), 10)) {
            if (date_acceptee(*v, nombres)) {
                article.peremption = std::move(v);
                c.completes.emplace_back("peremption");
            } else {
                c.ecartes.emplace_back("peremption");
            }
        }
    }

    // Applies to dictated and model-filled units alike: 2 packs become 12 with the unit
    // "bouteille". It must follow the number check, since 12 would not be among the numbers said.
    // An absent quantity stays absent.
    if (article.unite && (minuscules_ascii(*article.unite) == "pack" || minuscules_ascii(*article.unite) == "packs")) {
        article.unite = "bouteille";
        if (article.quantite) *article.quantite *= 6;
    }
    c.article = std::move(article);
    return c;
}

nlohmann::ordered_json article_complete_en_json(const ArticleComplete& complete) {
    nlohmann::ordered_json j;
    j["article"] = saisie_vocale::article_dicte_en_json(complete.article);
    j["completes"] = complete.completes;
    j["ecartes"] = complete.ecartes;
    return j;
}

}  // namespace tarvik::redaction
