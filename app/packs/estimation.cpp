// The pack download estimate.
#include "app/packs/estimation.h"

#include <map>

#include "app/packs/telechargements.h"
#include "app/packs/vue_catalogue.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace {

// The entries of the kept manifest by `chemin`, the last listing winning;
// empty when there is none or it does not read.
std::map<std::string, FichierPaquet, std::less<>> manifeste_garde(const fs::path& dossier) {
    std::map<std::string, FichierPaquet, std::less<>> gardes;
    try {
        const auto octets = lire_fichier_si_present(dossier / nom_manifeste, taille_max_manifeste);
        if (!octets) return gardes;
        // The loop binds to a member of the temporary manifest, which keeps that temporary alive
        // until the loop ends. std::move is only a cast, so the key is copied from f.chemin before
        // the assignment empties `f`.
        for (auto& f : lire_manifeste(*octets).fichiers) gardes[f.chemin] = std::move(f);
    } catch (const std::exception&) {
        gardes.clear();  // everything counts as remaining
    }
    return gardes;
}

// Size of the file at `chemin`, or of its neighbour when a suffix is given. The suffix extends the
// file name and adds no path element: "a/b.bin" with ".zst" looks at "a/b.bin.zst". No path gives
// no size.
std::optional<std::uint64_t> taille_sous(const std::optional<fs::path>& chemin, std::string_view suffixe = {}) {
    if (!chemin) return std::nullopt;
    return taille_fichier_regulier(suffixe.empty() ? *chemin : fs::path(chemin->string() + std::string(suffixe)));
}

}  // namespace

// Fetches the current manifest and index, then compares them with the downloads folder to keep two
// pairs of figures: installed bytes, and bytes that travel, where a usable compressed copy
// replaces the file's own size. The rate is measured last, on the largest transfer found on the
// way.
EstimationTelechargement estimer_telechargement_pack(const EtatPacks& etat, std::string_view id,
                                                     std::string_view adresse_reglages, std::string_view territoire,
                                                     const AgentHttp& agent,
                                                     std::chrono::steady_clock::duration duree_mesure) {
    const Pack& pack = trouver_pack(etat.catalogue.packs, id);
    if (editeurs_de_confiance().empty()) throw sans_editeur_de_confiance();
    const std::string base = url_serveur_packs(etat.catalogue, adresse_reglages, territoire, pack);
    if (base.empty())
        throw Erreur("Aucun serveur de packs n'est encore en service.", "No pack server is in service yet.");
    const std::string adresse = adresse_pack(base, pack.id);

    Octets octets_manifeste;
    try {
        octets_manifeste = lire_fichier_distant(agent, adresse + "/" + std::string(nom_manifeste));
    } catch (const EchecRequete& e) {
        throw serveur_packs_injoignable(e);
    } catch (const Erreur& e) {
        throw e.avec_contexte("lecture du manifeste du pack", "reading the pack's manifest");
    }
    Manifeste manifeste;
    try {
        manifeste = lire_manifeste(octets_manifeste);
    } catch (const Erreur& e) {
        throw e.avec_contexte("manifeste du pack illisible", "unreadable pack manifest");
    }
    const IndexZst index = lire_index_zst(agent, adresse);

    const fs::path dossier = dossier_telechargements(etat, pack);
    // Partial files carry no version of their own; the manifest kept beside them tells which
    // content they belong to.
    const auto gardes = manifeste_garde(dossier);

    EstimationTelechargement r;
    const FichierPaquet* mesure = nullptr;
    std::uint64_t taille_mesure = 0;
    bool mesure_compressee = false;
    for (const auto& f : manifeste.fichiers) {
        const auto zst = entree_zst_utilisable(index, f);
        const std::uint64_t a_telecharger = zst ? zst->octets : f.octets;
        r.octets += f.octets;
        r.telechargement += a_telecharger;
        // The first file is taken whatever its size, so `mesure` is null only for a manifest
        // without files. It points into `manifeste`, which must stay unchanged until the
        // measurement.
        if (!mesure || a_telecharger >= taille_mesure) {  // the later of equals wins
            mesure = &f;
            taille_mesure = a_telecharger;
            mesure_compressee = zst.has_value();
        }

        const auto garde = gardes.find(f.chemin);
        // A path the policy refuses is never looked up: it counts whole.
        const auto chemin = chemin_telecharge(dossier, f.chemin);
        // Bytes on disk count only if the kept manifest announced the same size and hash for this
        // path. Otherwise they belong to other content and the file counts as wholly missing.
        if (garde == gardes.end() || garde->second.octets != f.octets || !meme_empreinte(garde->second.sha256, f.sha256) ||
            !chemin) {
            r.reste += f.octets;
            r.reste_telechargement += a_telecharger;
            continue;
        }
        // Capped at the announced size so that the subtractions below cannot wrap: 1,200 bytes
        // found for a file of 1,000 count as 1,000.
        const std::uint64_t present = std::min(taille_sous(chemin).value_or(0), f.octets);
        if (taille_sous(chemin) == f.octets) continue;  // complete, whatever copy is left beside it
        r.reste += f.octets - present;
        // Progress on a compressed file is read from its ".zst" copy. For a file of 1,000 bytes
        // with a copy of 400, of which 150 are on disk and nothing is expanded yet, 1,000
        // installed bytes remain but only 250 to fetch.
        if (zst)
            r.reste_telechargement += zst->octets - std::min(taille_sous(chemin, ".zst").value_or(0), zst->octets);
        else
            r.reste_telechargement += f.octets - present;
    }

    // A pack whose files are all empty offers nothing to time, and its rate stays null.
    if (mesure && taille_mesure > 0) {
        const std::string cible = adresse_fichier_pack(adresse, mesure->chemin) + (mesure_compressee ? ".zst" : "");
        // Asks for no more than the file holds: 5,000,000 bytes for a file of that size,
        // 16,777,216 for a larger one.
        const auto m = mesurer_debit(agent, cible, std::min(taille_mesure, plage_max_debit), duree_mesure);
        // Both tests matter: zero seconds would divide by zero, and zero bytes would announce a
        // rate of 0 instead of an unknown one. 8,000,000 bytes in 2 seconds give 4,000,000.
        if (m && m->octets > 0 && m->secondes > 0) r.debit = static_cast<double>(m->octets) / m->secondes;
    }
    r.libre = octets_libres(dossier);
    return r;
}

nlohmann::ordered_json estimation_en_json(const EstimationTelechargement& e) {
    nlohmann::ordered_json j;
    j["octets"] = e.octets;
    j["reste"] = e.reste;
    j["telechargement"] = e.telechargement;
    j["reste_telechargement"] = e.reste_telechargement;
    // An unknown figure is sent as null under its key, so the reader can tell it from 0 and finds
    // the same keys in every answer.
    j["libre"] = e.libre ? nlohmann::ordered_json(*e.libre) : nlohmann::ordered_json(nullptr);
    j["debit"] = e.debit ? nlohmann::ordered_json(*e.debit) : nlohmann::ordered_json(nullptr);
    return j;
}

}  // namespace tarvik::app
