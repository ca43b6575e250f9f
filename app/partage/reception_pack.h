// Receiving a pack that another terminal offers: its signed manifest
// fetched again at every attempt, the files brought one after the other
// into a staging folder (a file cut short continues from its length), each
// checked against the manifest's SHA-256, then the package installed as a
// downloaded pack is.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/chemins/chemins.h"
#include "app/mises_a_jour/paquet.h"
#include "app/packs/etat_packs.h"
#include "app/partage/etat_partage.h"
#include "app/partage/service_partage.h"
#include "radio/reseau/demande_transfert.h"

namespace tarvik::app {

inline constexpr std::uint64_t taille_max_manifeste_reseau = 67'108'864;
inline constexpr std::uint64_t taille_max_signature_reseau = 1'024;

// Where pack `id` is received: for a pack of the catalogue, the storage its
// settings choose (an absent card refuses); else this device's own folders.
// `donnees` holds the staging folder `telechargements`.
Chemins dossiers_du_pack(const EtatPacks& packs, std::string_view id);

// telechargements/<offer id made a safe name>.reseau in `stockage`.
fs::path dossier_reception_pack(const fs::path& stockage, std::string_view offre);

// The bytes of the package already in `dossier`: for each file, the size of
// the file at its path there (0 when absent), at most the listed size.
std::uint64_t octets_deja_recus(const std::vector<FichierPaquet>& fichiers, const fs::path& dossier);

// Receives and installs the pack of `transfert` over an open session:
// "name version" of the installed package, or the failure thrown. The
// staging folder stays for the next attempt, except after a refused
// signature or once installed.
std::string recevoir_pack(std::shared_ptr<EtatPartage> etat, radio::reseau::SessionTransfert& session,
                          const radio::Transfert& transfert, std::shared_ptr<std::atomic<bool>> arret,
                          const EtatPacks& packs, const OctetsLibres& libres = {});

}  // namespace tarvik::app
