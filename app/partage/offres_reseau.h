// The offers this device shows to the household's terminals (its shared
// files, then its installed and validly signed packs), how a terminal's
// request names a file, and the polling of the terminals' catalogues that
// turns their file offers into transfers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "app/chemins/chemins.h"
#include "app/mises_a_jour/paquet.h"
#include "app/packs/catalogue.h"
#include "app/partage/etat_partage.h"
#include "app/partage/service_partage.h"
#include "radio/reseau/transfert.h"

namespace tarvik::app {

// Where the offered packs are looked for: the data root and folder, the
// built-in pack catalogue (for the ids and names of its packs), the pack
// storage chosen for paid packs (a card holding "donnees") and the
// publishers whose signature a package must carry.
struct SourcesOffres {
    Chemins chemins;
    std::vector<Pack> catalogue;
    EditeursDeConfiance editeurs;
};

// One installed package offered to the terminals.
struct OffrePack {
    radio::reseau::Offre offre;
    fs::path dossier_manifeste;  // the kept manifest and its signature
    RacinesPaquet racines;       // where the package was installed
    Manifeste manifeste;
};

// A pack offers list is reused this long.
inline constexpr std::uint64_t duree_cache_packs_ms = 60'000;
// A terminal's catalogue is polled again after this long.
inline constexpr std::uint64_t intervalle_catalogues_ms = 15'000;
inline constexpr std::uint32_t pour_tous = 0xFFFFFFFF;

// The id an installed package is offered under: the first built-in pack
// whose files it all lists, else "paquet-" and its kept manifest's folder
// name (the same on every device that keeps the same manifest).
std::string identifiant_offre_pack(const std::vector<Pack>& catalogue, const fs::path& dossier_manifeste,
                                   const Manifeste& manifeste);

// Every complete (each file under donnees/ present at its size, by the path
// policy) and validly signed package of the sources' roots, uncached; a
// second package with an id already listed is skipped.
std::vector<OffrePack> construire_packs_offerts(const SourcesOffres& sources);
// The same through the state's 60-second cache; none without sources.
std::vector<OffrePack> lister_packs_offerts(EtatPartage& etat, std::uint64_t maintenant_ms);

// The file offers meant for `noeud` (or for all), newest first, then the
// pack offers.
std::vector<radio::reseau::Offre> catalogue_local(EtatPartage& etat, std::uint32_t noeud, std::uint64_t maintenant_ms);

// The file a terminal's request names: with a path, a file of an offered
// pack (its manifest, its signature, or a listed file through the path
// policy); without, the content of a file offer meant for that node.
// Throws "Ce pack n'est plus offert.", "{chemin} ne fait pas partie du
// pack.", the path policy's refusal, or "Ce fichier n'est plus partagé.".
// A content kept encrypted comes with its folder's key, and is refused
// while that folder is locked.
radio::reseau::FichierOffert ouvrir_offre(EtatPartage& etat, std::uint32_t noeud, std::string_view offre, std::string_view chemin,
                      std::uint64_t maintenant_ms);

// The transfers a terminal's catalogue gives, as the polling creates them:
// one per file offer for every terminal or for `noeud_propre` whose id
// (hexadecimal node, "-", offer) the list does not hold yet, waiting when
// automatic reception is on and the size is within the limit, proposed
// otherwise. Answers whether one was added.
bool ajouter_transferts_offerts(EtatPartage& etat, const TerminalEnPortee& terminal,
                                const std::vector<radio::reseau::Offre>& offres, std::uint32_t noeud_propre,
                                const ReglagesPartage& reglages, std::uint64_t maintenant_ms);

// The offers a terminal answers to Catalogue on a session opened to it;
// throws "un autre terminal répond à l'adresse de {adresse}" when its hello
// gives another node, or "réponse inattendue au catalogue : {trame}".
std::vector<radio::reseau::Offre> lire_catalogue_terminal(const TerminalEnPortee& terminal,
                                                          std::span<const std::uint8_t> cle_groupe,
                                                          std::uint32_t noeud_propre);

// One polling turn over the turn's terminal list: entries of terminals gone
// are dropped; the terminals never polled, polled 15 s ago or more, or all
// of them on a refresh request, are asked one after the other without the
// lock; the answers (or none for a failed poll) and the transfers they give
// are recorded; the notifier runs once when anything changed.
void interroger_catalogues(EtatPartage& etat, const std::vector<TerminalEnPortee>& terminaux,
                           std::span<const std::uint8_t> cle_groupe, std::uint32_t noeud_propre,
                           std::uint64_t maintenant_ms);

}  // namespace tarvik::app
