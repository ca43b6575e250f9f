// Catalogue sharing: the names the household created itself (free-kind
// objects, go-bag items that are not built-in, stock articles that no kind
// or label recognises), the collector that reads them afresh at each call,
// the shared state that holds it with the path of partage-catalogue.json
// and the lock of the sending passes, that file, and the passes that send
// the names not yet received to the maker's web service, with consent, once
// per program version.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/commandes/etats.h"
#include "app/interface/pont.h"
#include "moteur/base/sqlite.h"
#include "moteur/calculs/noms_crees.h"
#include "moteur/commun/horloge.h"
#include "moteur/objets/textes_catalogue.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// The created names and their collection belong to the calculators.
using calculs::ajouter_objet_cree;
using calculs::ClesObjetsCrees;
using calculs::normaliser_nom;
using calculs::ObjetCree;
using calculs::OrigineObjet;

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

// The waits of the sharing thread, and how a wait is made (tests shorten
// or record them instead of sleeping).
struct DelaisPartageCatalogue {
    std::chrono::milliseconds avant_premier_passage{std::chrono::seconds(45)};
    std::chrono::milliseconds entre_passages{std::chrono::seconds(300)};
    std::function<void(std::chrono::milliseconds)> attendre;  // empty: sleep, ended early by a stop
};

struct EtatPartageCatalogue {
    EtatPartageCatalogue(fs::path chemin, std::function<ResultatObjetsCrees()> recenser,
                         const Horloge& horloge = horloge_systeme(), DelaisPartageCatalogue delais = {})
        : chemin(std::move(chemin)), recenser_objets_crees(std::move(recenser)), horloge(horloge),
          delais(std::move(delais)) {}
    const fs::path chemin;  // partage-catalogue.json, read only when the sharing needs it
    const std::function<ResultatObjetsCrees()> recenser_objets_crees;
    const Horloge& horloge;  // the time of a delivery
    const DelaisPartageCatalogue delais;
    std::mutex mutex;  // serialises the sending passes and the consent changes
};

// "inventaire", "sac" or "stock".
std::string_view texte_origine(OrigineObjet origine);
// {"nom","origine","categorie","genre_proche"}.
nlohmann::ordered_json objet_cree_en_json(const ObjetCree& objet);
// The origin, a colon and the normalised name: one key per name and origin.
std::string cle_objet_cree(const ObjetCree& objet);
// The names whose key is not among `envoyes`, in their order.
std::vector<ObjetCree> objets_crees_a_partager(const std::vector<std::string>& envoyes,
                                               const std::vector<ObjetCree>& objets);

// The content of partage-catalogue.json.
struct PartageCatalogue {
    std::optional<bool> accord;           // none while the question is unanswered
    std::string version;                  // the program version of the last complete pass
    std::vector<std::string> envoyes;     // keys received by the service, in their order
    std::optional<std::int64_t> envoye_le;  // seconds since 1970 of the last delivered batch
    bool operator==(const PartageCatalogue&) const = default;
};

// The record, empty when the file does not exist. Throws the sentence of a
// locked folder, an unreadable file or an invalid record (a key twice included).
PartageCatalogue lire_partage_catalogue(const EtatPartageCatalogue& etat);
// Compact JSON through the protected writer (0600, encrypted in a protected folder).
void ecrire_partage_catalogue(const EtatPartageCatalogue& etat, const PartageCatalogue& partage);

// What the interface shows: the answer of both commands.
struct BilanPartageCatalogue {
    std::optional<bool> accord;
    std::vector<ObjetCree> a_partager;  // what the next pass would send
    std::size_t envoyes = 0;
    std::optional<std::int64_t> envoye_le;
};
// Reads the file and runs the collector, without the lock; throws their sentence.
BilanPartageCatalogue etat_du_partage(const EtatPartageCatalogue& etat);
nlohmann::ordered_json bilan_en_json(const BilanPartageCatalogue& bilan);

// Records the user's answer under the lock and answers the new view.
BilanPartageCatalogue choisir_partage(EtatPartageCatalogue& etat, bool accord);

// One sending pass under the lock: with consent and once per program
// version, posts the names not yet received in batches of 200, records what
// arrived, and sends "partage-catalogue-maj" when a batch arrived. Its
// failures are lines on the standard error stream.
void partager_objets_crees(EtatPartageCatalogue& etat, const std::shared_ptr<PontInterface>& pont);

// The sharing thread: a first pass after 45 s, then one every 300 s, until
// `arret` is asked (a wait ends at once then).
void boucle_partage_catalogue(std::shared_ptr<EtatPartageCatalogue> etat, std::shared_ptr<PontInterface> pont,
                              std::stop_token arret = {});

}  // namespace tarvik::app
