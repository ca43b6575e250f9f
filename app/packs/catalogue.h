// The pack catalogue compiled into the program: which data packs exist, how
// each is described, where it is offered, what shows it installed, which
// packs go together, and where the pack server is; with the device kits the
// interface recommends. Read once at start-up, never changed afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::app {

struct LienFabricant {
    std::string libelle;
    std::string adresse;
};

struct Terminal {
    std::string id;
    std::string nom;
    std::string resume;
    std::vector<std::string> contenu;
    std::vector<LienFabricant> liens;
    std::optional<std::string> territoire;  // none: France
};

struct Pack {
    std::string id;
    std::string nom;
    std::string categorie;
    std::string resume;
    std::vector<std::string> contenu;
    std::uint64_t octets = 0;  // announced; the download goes by the manifest
    bool gratuit = false;      // a base pack: always stored in the internal data folder
    std::vector<std::string> temoins;      // under the data folder: all present = installed
    std::vector<std::string> complements;  // under the data folder: one missing = incomplete
    std::vector<std::string> inclut;       // a bundle's members; a bundle has no files
    std::vector<std::string> avec;         // packs fetched right after this one
    bool fonction = false;                 // stands for a feature: no files
    std::optional<std::uint32_t> memoire_min_go;
    bool bientot = false;
    bool composant = false;
    bool retire = false;
    std::vector<std::string> themes;
    std::optional<std::string> territoire;  // none: France
    std::vector<std::string> aussi;         // further territories where it is offered
};

struct Catalogue {
    std::string adresse;  // blank: no pack server in service
    std::map<std::string, std::string> serveurs;  // per territory code
    std::vector<std::string> exclus_diffusion_commerciale;
    std::vector<Pack> packs;
    std::vector<Terminal> terminaux;
};

// The records of a catalogue text. Keys a record does not name are skipped;
// a missing required key, a value of the wrong type (a negative `octets`, a
// `memoire_min_go` past 32 bits) or a key given twice (in `serveurs` the
// later wins) throws an Erreur that names the key and the record.
Catalogue lire_catalogue(std::string_view texte);

// The catalogue text compiled into the program.
std::string_view texte_catalogue_integre();
// It, read, with the build's default server address (TARVIK_PACKS_ADRESSE)
// as `adresse` when the build has one; a failure carries the context
// "catalogue des packs (packs.json)".
Catalogue lire_catalogue_integre();

// The first pack with exactly that id, else "pack inconnu : <id>".
const Pack& trouver_pack(const std::vector<Pack>& packs, std::string_view id);
// The same, or nothing.
const Pack* chercher_pack(const std::vector<Pack>& packs, std::string_view id);

// Offered in the territory `code`: its own territory (none: "fr"), or `aussi`.
bool pack_du_territoire(const Pack& pack, std::string_view code);

// The pack server's base address for `pack`, without trailing "/": the
// supplied address, the `serveurs` entry of the household's territory,
// that of the pack's own territory, then `adresse`; each trimmed, a blank
// one passed over. Empty: no pack server in service.
std::string url_serveur_packs(const Catalogue& catalogue, std::string_view adresse_fournie,
                              std::string_view territoire, const Pack& pack);
// The same rule without the supplied address and the pack's own step:
// whether the catalogue serves the territory at all.
bool serveur_pour_territoire(const Catalogue& catalogue, std::string_view territoire);

}  // namespace tarvik::app
