// Catalogue sharing as far as the start-up needs it: the names the
// household created itself (free-kind objects, go-bag items that are not
// built-in, stock articles that no kind or label recognises), the collector
// that reads them afresh at each call, and the shared state that holds it
// with the path of partage-catalogue.json and the lock of the sending passes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/commandes/etats.h"
#include "moteur/base/sqlite.h"
#include "moteur/objets/textes_catalogue.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// Where a created name was found.
enum class OrigineObjet : std::uint8_t { libre = 0, sac = 1, stock = 2 };

struct ObjetCree {
    std::string nom;  // white-space runs made one space, trimmed; 2 to 80 characters
    OrigineObjet origine;
    std::string categorie;             // a stock article's category; empty otherwise
    std::optional<std::string> genre;  // the guessed kind (objects and go-bag items)
    bool operator==(const ObjetCree&) const = default;
};

// The name lower-cased (full Unicode), white-space runs made one space, trimmed.
std::string cle_objet_normalisee(std::string_view nom);

// The (origin, normalised name) pairs already listed.
using ClesObjetsCrees = std::set<std::pair<OrigineObjet, std::string>>;

// Appends the reduced name unless it is shorter than 2 or longer than 80
// characters, or its key is already listed. Never fails.
void ajouter_objet_cree(ClesObjetsCrees& cles, std::vector<ObjetCree>& liste, std::string_view nom, OrigineObjet origine,
                        std::string_view categorie, std::optional<std::string> genre);

// What the stock tables know of a stock article's name, and the kind "eau"
// for an unknown name in the category "eau".
std::optional<objets::GenreFormat> genre_stock_ou_eau(std::string_view categorie, std::string_view nom);

struct ObjetsCrees {
    std::vector<ObjetCree> objets;  // objects, then go-bag items, then stock articles
    std::string territoire;         // "fr", "us" or "uk"
    bool operator==(const ObjetsCrees&) const = default;
};

// The collection over a household connection that the caller has locked.
// A database or setting read error, a NULL name included, is thrown.
ObjetsCrees objets_crees_du_foyer(base::Connexion& connexion);

// Success, or the error sentence in the interface language.
using ResultatObjetsCrees = std::variant<ObjetsCrees, std::string>;

// The collector: reaches EtatFoyer through the shared states at each call
// and holds its lock for the whole collection. Callable from any thread.
class RecenserObjetsCrees {
public:
    explicit RecenserObjetsCrees(const Etats& etats) : etats_(&etats) {}
    ResultatObjetsCrees operator()() const;

private:
    const Etats* etats_;  // the core's registry, which outlives every state
};

struct EtatPartageCatalogue {
    EtatPartageCatalogue(fs::path chemin, std::function<ResultatObjetsCrees()> recenser)
        : chemin(std::move(chemin)), recenser_objets_crees(std::move(recenser)) {}
    const fs::path chemin;  // partage-catalogue.json, read only when the sharing needs it
    const std::function<ResultatObjetsCrees()> recenser_objets_crees;
    std::mutex mutex;  // serialises the sending passes and the consent changes
};

}  // namespace tarvik::app
