// A SAX builder that keeps each object's keys seen so far to refuse duplicates.
#include "moteur/commun/json_strict.h"

#include <set>
#include <string>
#include <vector>

#include "moteur/commun/erreur.h"

namespace tarvik {

namespace {

template <class Json>
class Constructeur : public nlohmann::json_sax<Json> {
public:
    using nombre_entier = typename Json::number_integer_t;
    using nombre_naturel = typename Json::number_unsigned_t;
    using nombre_reel = typename Json::number_float_t;
    using chaine = typename Json::string_t;
    using binaire = typename Json::binary_t;

    explicit Constructeur(std::string_view texte)
        : longueur_(texte.size()), blanc_(texte.find_first_not_of(" \t\r\n") == std::string_view::npos) {}

    Json racine;

    bool null() override { return poser(Json(nullptr)); }
    bool boolean(bool v) override { return poser(Json(v)); }
    bool number_integer(nombre_entier v) override { return poser(Json(v)); }
    bool number_unsigned(nombre_naturel v) override { return poser(Json(v)); }
    bool number_float(nombre_reel v, const chaine&) override { return poser(Json(v)); }
    bool string(chaine& v) override { return poser(Json(v)); }
    bool binary(binaire& v) override { return poser(Json::binary(v)); }

    bool start_object(std::size_t) override {
        Json* o = poser_conteneur(Json::object());
        pile_.push_back(o);
        cles_.emplace_back();
        return true;
    }
    bool key(chaine& cle) override {
        if (!cles_.back().insert(cle).second) {
            erreur_ = {"clé « " + cle + " » en double", "key \"" + cle + "\" given twice"};
            return false;
        }
        cle_ = cle;
        return true;
    }
    bool end_object() override {
        pile_.pop_back();
        cles_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        pile_.push_back(poser_conteneur(Json::array()));
        cles_.emplace_back();
        return true;
    }
    bool end_array() override {
        pile_.pop_back();
        cles_.pop_back();
        return true;
    }
    // The parser's own text is for its developers: say what is wrong in words.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        if (!erreur_.francais.empty()) return false;
        const std::string octet = std::to_string(position);
        if (position > longueur_)
            erreur_ = blanc_ ? Erreur::Message{"texte vide", "empty text"}
                             : Erreur::Message{"texte incomplet", "incomplete text"};
        else if (e.id == 406)
            erreur_ = {"nombre trop grand à l'octet " + octet, "number too large at byte " + octet};
        else
            erreur_ = {"caractère inattendu à l'octet " + octet, "unexpected character at byte " + octet};
        return false;
    }

    const Erreur::Message& erreur() const { return erreur_; }

private:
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

    std::vector<Json*> pile_;
    std::vector<std::set<chaine>> cles_;
    chaine cle_;
    std::size_t longueur_;  // the text's length and whether it is only white space
    bool blanc_;
    Erreur::Message erreur_;
};

template <class Json>
Json lire(std::string_view texte) {
    Constructeur<Json> c(texte);
    const bool ok = Json::sax_parse(texte.begin(), texte.end(), &c, nlohmann::json::input_format_t::json, true);
    if (!ok) {
        const auto& m = c.erreur();
        if (m.francais.empty()) throw message_bilingue("JSON invalide : texte illisible", "invalid JSON: unreadable text");
        throw message_bilingue("JSON invalide : " + m.francais, "invalid JSON: " + m.anglais.value_or(m.francais));
    }
    return std::move(c.racine);
}

}  // namespace

nlohmann::json lire_json_strict(std::string_view texte) { return lire<nlohmann::json>(texte); }

nlohmann::ordered_json lire_json_strict_ordonne(std::string_view texte) { return lire<nlohmann::ordered_json>(texte); }

}  // namespace tarvik
