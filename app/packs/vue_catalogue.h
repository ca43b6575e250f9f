// The catalogue as the interface sees it: the packs of one territory, each
// with its state on this device (installed, being downloaded, bytes already
// downloaded, free space, due for an update, incomplete), and the kits.
// Computed afresh at every call; every reading of the disk falls back to a
// value, so the view itself never fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/packs/catalogue.h"
#include "app/packs/etat_packs.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// Where a pack's data may lie: the data folder, else the "donnees" folder of
// the memory card chosen in stockage.json (read once, when built).
class LieuxDonnees {
public:
    explicit LieuxDonnees(const fs::path& donnees);
    // The path exists (links followed) under the data folder or the card's.
    bool chemin_present(std::string_view relatif) const;

private:
    fs::path donnees_;
    std::optional<fs::path> carte_;
};

// Installed: a pack with witnesses all present; a bundle whose members are
// all installed, passing over ids naming no pack and members that are
// coming soon or feature packs. A pack without witnesses is never
// installed, nor is a bundle that includes itself, directly or not.
bool pack_installe(const Catalogue& catalogue, const LieuxDonnees& lieux, const Pack& pack);
bool pack_installe(const EtatPacks& etat, const Pack& pack);

// The pack's download folder: "telechargements/<id>" under the data folder
// that receives the pack (the internal one for a base pack, or when the
// chosen card is absent). Creates nothing.
fs::path dossier_telechargements(const EtatPacks& etat, const Pack& pack);

// The size of a file, or the sum of the sizes of everything below a folder,
// links followed (a folder reached twice counts once); 0 for what cannot be read.
std::uint64_t taille_dossier(const fs::path& chemin);

struct VuePack {
    const Pack* pack = nullptr;
    bool installe = false;
    bool en_cours = false;
    std::uint64_t telecharge = 0;
    std::optional<std::uint64_t> libre;
    bool a_mettre_a_jour = false;
    bool incomplet = false;
};

// The witnesses "carte/itineraires/reseau/zones/<zone>" of the installed
// road graph's superseded zones.
std::vector<std::string> zones_a_mettre_a_jour(const fs::path& donnees);

// The packs offered in `territoire`, in catalogue order, with their state.
std::vector<VuePack> etat_donnees_installees(const EtatPacks& etat, std::string_view territoire,
                                             const std::optional<std::string>& en_cours,
                                             const std::vector<std::string>& zones_perimees);

nlohmann::ordered_json serialiser_vue_pack(const VuePack& vue);
nlohmann::ordered_json serialiser_terminal(const Terminal& terminal);

// {serveur, packs, terminaux} for `territoire` ("fr", "us" or "uk").
nlohmann::ordered_json vue_catalogue(EtatPacks& etat, std::string_view territoire);

}  // namespace tarvik::app
