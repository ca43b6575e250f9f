// A SAX builder that keeps each object's keys seen so far to refuse
// duplicates and counts the open containers to refuse deep nesting.
#include "moteur/commun/json_strict.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik {

namespace {

struct Raison {
    std::string francais;
    std::string anglais;
};

// What the library's parse error means, in our words: its own text names
// its internals and quotes the input.
Raison raison_syntaxe(const nlohmann::detail::exception& e) {
    if (e.id == 406) return {"nombre hors limites", "number out of range"};
    const std::string_view texte = e.what();
    const auto dit = [&](std::string_view motif) { return texte.find(motif) != std::string_view::npos; };
    if (dit("unexpected end of input")) return {"texte incomplet", "text ends too early"};
    if (dit("expected end of input")) return {"texte après la valeur", "text after the value"};
    if (dit("ill-formed UTF-8")) return {"texte non UTF-8", "text is not UTF-8"};
    if (dit("control character")) return {"caractère de contrôle dans un texte", "control character in a string"};
    if (dit("invalid number")) return {"nombre mal formé", "malformed number"};
    if (dit("invalid string")) return {"texte mal formé", "malformed string"};
    return {"syntaxe invalide", "invalid syntax"};
}

// The byte offset of the bracket that opens level `profondeur_max_json` + 1.
std::size_t position_trop_profonde(std::string_view texte) {
    std::size_t niveau = 0;
    bool dans_texte = false;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (dans_texte) {
            if (c == '\\') ++i;
            else if (c == '"') dans_texte = false;
        } else if (c == '"') {
            dans_texte = true;
        } else if (c == '{' || c == '[') {
            if (++niveau > profondeur_max_json) return i;
        } else if (c == '}' || c == ']') {
            if (niveau > 0) --niveau;
        }
    }
    return texte.size();
}

template <class Json>
class Constructeur : public nlohmann::json_sax<Json> {
public:
    using nombre_entier = typename Json::number_integer_t;
    using nombre_naturel = typename Json::number_unsigned_t;
    using nombre_reel = typename Json::number_float_t;
    using chaine = typename Json::string_t;
    using binaire = typename Json::binary_t;

    Constructeur(std::string_view texte, std::string_view cle_souple) : texte_(texte), cle_souple_(cle_souple) {}

    Json racine;

    bool null() override { return poser(Json(nullptr)); }
    bool boolean(bool v) override { return poser(Json(v)); }
    bool number_integer(nombre_entier v) override { return poser(Json(v)); }
    bool number_unsigned(nombre_naturel v) override { return poser(Json(v)); }
    bool number_float(nombre_reel v, const chaine&) override { return poser(Json(v)); }
    bool string(chaine& v) override { return poser(Json(v)); }
    bool binary(binaire& v) override { return poser(Json::binary(v)); }

    bool start_object(std::size_t) override {
        if (!entrer()) return false;
        // The root object's member named `cle_souple_` keeps the later of two same keys.
        const bool souple = !cle_souple_.empty() && pile_.size() == 1 && pile_.back()->is_object() &&
                            cle_ == cle_souple_;
        Json* o = poser_conteneur(Json::object());
        pile_.push_back(o);
        cles_.emplace_back();
        souples_.push_back(souple);
        return true;
    }
    bool key(chaine& cle) override {
        if (!cles_.back().insert(cle).second && !souples_.back()) {
            const std::string extrait = extrait_pour_message(cle);
            raison_ = Raison{"clé « " + extrait + " » en double", "key `" + extrait + "` given twice"};
            return false;
        }
        cle_ = cle;
        return true;
    }
    bool end_object() override {
        pile_.pop_back();
        cles_.pop_back();
        souples_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        if (!entrer()) return false;
        pile_.push_back(poser_conteneur(Json::array()));
        cles_.emplace_back();
        souples_.push_back(false);
        return true;
    }
    bool end_array() override {
        pile_.pop_back();
        cles_.pop_back();
        souples_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string& jeton, const nlohmann::detail::exception& e) override {
        if (raison_) return false;
        // The library counts the byte it stopped on, the end of the text included.
        position_ = position > 0 ? position - 1 : 0;
        raison_ = raison_syntaxe(e);
        if (e.id == 406) {
            // A number is refused once read whole: point at its first byte and quote it.
            position_ = position > jeton.size() ? position - jeton.size() : 0;
            extrait_ = extrait_pour_message(jeton, 20);
        } else if (*position_ < texte_.size()) {
            // The library's last token may run back over earlier values: quote from the stop.
            extrait_ = extrait_pour_message(texte_.substr(*position_), 20);
        }
        return false;
    }

    const std::optional<Raison>& raison() const { return raison_; }
    const std::optional<std::size_t>& position() const { return position_; }
    const std::string& extrait() const { return extrait_; }
    bool trop_profond() const { return trop_profond_; }

private:
    bool entrer() {
        if (pile_.size() < profondeur_max_json) return true;
        trop_profond_ = true;
        raison_ = Raison{"plus de " + std::to_string(profondeur_max_json) + " niveaux d'imbrication",
                         "more than " + std::to_string(profondeur_max_json) + " levels of nesting"};
        return false;
    }
    bool poser(Json valeur) {
        poser_conteneur(std::move(valeur));
        return true;
    }
    // Places a value in the current container (or as the root) and returns where it lies.
    Json* poser_conteneur(Json valeur) {
        if (pile_.empty()) {
            racine = std::move(valeur);
            return &racine;
        }
        Json& parent = *pile_.back();
        if (parent.is_object()) return &(parent[cle_] = std::move(valeur));
        parent.push_back(std::move(valeur));
        return &parent.back();
    }

    std::string_view texte_;
    std::vector<Json*> pile_;
    std::vector<std::set<chaine>> cles_;
    std::vector<bool> souples_;
    std::string_view cle_souple_;
    chaine cle_;
    std::optional<Raison> raison_;
    std::optional<std::size_t> position_;
    std::string extrait_;
    bool trop_profond_ = false;
};

Erreur refus(const Raison& raison, std::optional<std::size_t> position, const std::string& extrait) {
    std::string fr = "JSON invalide";
    std::string en = "invalid JSON";
    if (position) {
        fr += " à l'octet " + std::to_string(*position);
        en += " at byte " + std::to_string(*position);
    }
    fr += " : " + raison.francais;
    en += ": " + raison.anglais;
    if (!extrait.empty()) {
        fr += " (« " + extrait + " »)";
        en += " (`" + extrait + "`)";
    }
    return message_bilingue(fr, en);
}

template <class Json>
Json lire(std::string_view texte, std::string_view cle_souple = {}) {
    // The library takes a NUL byte for the end of the text and would accept what follows.
    if (const auto nul = texte.find('\0'); nul != std::string_view::npos)
        throw refus({"octet nul", "NUL byte"}, nul, {});
    if (texte.find_first_not_of(" \t\r\n") == std::string_view::npos) throw refus({"texte vide", "empty text"}, {}, {});
    Constructeur<Json> c(texte, cle_souple);
    const bool ok = Json::sax_parse(texte.begin(), texte.end(), &c, nlohmann::json::input_format_t::json, true);
    if (ok) return std::move(c.racine);
    const Raison raison = c.raison().value_or(Raison{"texte illisible", "unreadable text"});
    std::optional<std::size_t> position = c.position();
    if (c.trop_profond()) position = position_trop_profonde(texte);
    throw refus(raison, position, c.extrait());
}

}  // namespace

nlohmann::json lire_json_strict(std::string_view texte) { return lire<nlohmann::json>(texte); }

nlohmann::json lire_json_strict_sauf(std::string_view texte, std::string_view cle_souple) {
    return lire<nlohmann::json>(texte, cle_souple);
}

nlohmann::ordered_json lire_json_strict_ordonne(std::string_view texte) { return lire<nlohmann::ordered_json>(texte); }

}  // namespace tarvik
