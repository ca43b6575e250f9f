// Reading a command's arguments: each under its camelCase key of the JSON
// body, typed, in the order the command reads them. The first missing or
// mistyped argument stops the command with a sentence naming the key and
// the command. Record arguments are JSON objects whose own fields keep
// their snake_case names; `Enregistrement` reads those.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commandes/appel.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace detail {

// The value as T, or nothing when its JSON type does not fit; `attendu`
// names the expected type for the error sentence.
template <class T>
std::optional<T> convertir(const nlohmann::json& v, const char*& attendu_fr, const char*& attendu_en) {
    if constexpr (std::is_same_v<T, bool>) {
        attendu_fr = "booléen attendu", attendu_en = "boolean expected";
        if (v.is_boolean()) return v.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        attendu_fr = "texte attendu", attendu_en = "text expected";
        if (v.is_string()) return v.get<std::string>();
    } else if constexpr (std::is_same_v<T, double>) {
        attendu_fr = "nombre attendu", attendu_en = "number expected";
        if (v.is_number()) return v.get<double>();
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        attendu_fr = "valeur attendue", attendu_en = "value expected";
        return v;
    } else if constexpr (std::is_integral_v<T>) {
        attendu_fr = "entier attendu", attendu_en = "integer expected";
        if (v.is_number_unsigned()) {
            const auto n = v.get<std::uint64_t>();
            if (n <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(n);
        } else if (v.is_number_integer()) {
            const auto n = v.get<std::int64_t>();
            if (n >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                (n < 0 || static_cast<std::uint64_t>(n) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                return static_cast<T>(n);
        }
    } else {
        static_assert(sizeof(T) == 0, "argument type not supported");
    }
    return std::nullopt;
}

// A value that may be absent or null: nothing; of the wrong type: the
// error that `refus(attendu_fr, attendu_en)` builds.
template <class T, class Refus>
std::optional<T> lire_valeur(const nlohmann::json* v, Refus&& refus) {
    if (!v || v->is_null()) return std::nullopt;
    const char* attendu_fr = "";
    const char* attendu_en = "";
    auto converti = convertir<T>(*v, attendu_fr, attendu_en);
    if (!converti) throw refus(attendu_fr, attendu_en);
    return converti;
}

}  // namespace detail

class Arguments {
public:
    Arguments(const Corps& corps, std::string commande);

    template <class T>
    T requis(std::string_view cle) const {
        auto v = optionnel<T>(cle);
        if (!v) throw manquant(cle);
        return std::move(*v);
    }

    // Absent or null: nothing.
    template <class T>
    std::optional<T> optionnel(std::string_view cle) const {
        return detail::lire_valeur<T>(trouver(cle), [&](const char* fr, const char* en) { return invalide(cle, fr, en); });
    }

    // A record argument: a JSON object, required.
    const nlohmann::json& objet(std::string_view cle) const;

    const std::string& commande() const { return commande_; }

    Erreur manquant(std::string_view cle) const;
    Erreur invalide(std::string_view cle, std::string_view attendu_fr, std::string_view attendu_en) const;

private:
    const nlohmann::json* trouver(std::string_view cle) const;

    std::string commande_;
    std::optional<nlohmann::json> corps_;  // none for a raw body
};

// A list of texts; anything else names the argument.
inline std::vector<std::string> liste_de_textes(const Arguments& arguments, std::string_view cle) {
    const auto valeur = arguments.requis<nlohmann::json>(cle);
    std::vector<std::string> textes;
    const auto refus = [&] { return arguments.invalide(cle, "liste de textes attendue", "list of texts expected"); };
    if (!valeur.is_array()) throw refus();
    for (const auto& v : valeur) {
        if (!v.is_string()) throw refus();
        textes.push_back(v.get<std::string>());
    }
    return textes;
}

// The fields of a record argument, by their snake_case names. Unknown
// fields are ignored; duplicates were refused when the body was read.
class Enregistrement {
public:
    Enregistrement(const Arguments& arguments, std::string_view cle);
    // A record that may also come as the array of its field values, in the
    // order of `champs`; values past the last field are ignored.
    Enregistrement(const Arguments& arguments, std::string_view cle, std::initializer_list<std::string_view> champs);
    // A record held elsewhere (a list's element, an array read by position),
    // named after the argument `cle`.
    Enregistrement(const Arguments& arguments, std::string_view cle, const nlohmann::json& objet);

    template <class T>
    T requis(std::string_view champ) const {
        auto v = optionnel<T>(champ);
        if (!v) throw erreur(champ, "champ manquant", "missing field");
        return std::move(*v);
    }
    template <class T>
    std::optional<T> optionnel(std::string_view champ) const {
        auto it = objet_.find(champ);
        return detail::lire_valeur<T>(it == objet_.end() ? nullptr : &*it,
                                      [&](const char* fr, const char* en) { return erreur(champ, fr, en); });
    }
    template <class T>
    T ou(std::string_view champ, T defaut) const {
        auto v = optionnel<T>(champ);
        return v ? std::move(*v) : std::move(defaut);
    }
    // Refuses a value outside the field's list of texts.
    std::string parmi(std::string_view champ, std::initializer_list<std::string_view> valeurs) const;

    Erreur erreur(std::string_view champ, std::string_view raison_fr, std::string_view raison_en) const;

private:
    const Arguments& arguments_;
    std::string cle_;
    nlohmann::json objet_;
};

}  // namespace tarvik::app
