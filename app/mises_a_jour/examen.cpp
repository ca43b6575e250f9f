/*
 * Builds the report shown before a package is installed, in one pass that fills a single
 * PaquetExamine. The manifest is read once, and those same bytes are parsed and checked against
 * the signature before its entries are looked at one by one. Only an unreadable manifest throws;
 * later faults go through one closure that keeps the first message, so the order of the checks
 * decides which one the user sees. The finished report is then turned into JSON for the interface.
 */
#include "app/mises_a_jour/examen.h"

#include <sys/stat.h>

#include <limits>
#include <set>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

// A POSIX file name may hold bytes that are not UTF-8, and nlohmann's dump() throws on those by
// default.
std::string texte_chemin(const fs::path& chemin) {
    const std::string t = chemin.string();
    return est_utf8_valide(t) ? t : utf8_avec_remplacement(t);
}

Octets lire_octets_manifeste(const fs::path& dossier) {
    const std::string contexte = "aucun " + std::string(nom_manifeste) + " dans " + extrait_pour_message(dossier.string(), 240);
    return lire_fichier_controle(dossier / nom_manifeste, [&](const struct stat& info) {
        if (!S_ISREG(info.st_mode))
            throw message_bilingue("ce n'est pas un fichier ordinaire", "not a regular file").avec_contexte(contexte);
        // Refused before a byte of it is read: a stick may hold anything.
        if (static_cast<std::uint64_t>(info.st_size) > taille_max_manifeste)
            throw message_bilingue("fichier de plus de " + std::to_string(taille_max_manifeste) + " octets",
                                   "file larger than " + std::to_string(taille_max_manifeste) + " bytes")
                .avec_contexte("manifeste illisible");
    }, contexte, taille_max_manifeste);
}

// Whether the system reports something at `chemin`, links followed.
bool existe(const fs::path& chemin) {
    struct stat info {};
    // A failed stat for another reason, such as a dangling link or a denied folder, also counts as
    // nothing there.
    return ::stat(chemin.c_str(), &info) == 0;
}

// Compares type and exact size only, so altered content of the same length passes here; the digest
// is compared at installation.
bool fichier_de_taille(const fs::path& chemin, std::uint64_t octets) {
    struct stat info {};
    return ::stat(chemin.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::uint64_t>(info.st_size) == octets;
}

}  // namespace

PaquetExamine lire_manifeste_paquet(const RacinesPaquet& racines, const fs::path& dossier,
                                    const EditeursDeConfiance& editeurs) {
    PaquetExamine p;
    p.dossier = dossier;
    p.octets_manifeste = lire_octets_manifeste(dossier);
    const Octets& octets = p.octets_manifeste;
    try {
        p.manifeste = lire_manifeste(octets);
    } catch (const Erreur& e) {
        throw e.avec_contexte("manifeste illisible");
    }
    // Later calls are dropped: with an invalid signature and a missing file, only the signature is
    // reported.
    const auto probleme = [&](std::string phrase) {
        if (!p.probleme) p.probleme = std::move(phrase);
    };

    try {
        p.octets_signature = lire_signature_paquet(dossier);
        if (p.octets_signature) p.signataire = verifier_octets_signature(*p.octets_signature, octets, editeurs);
        // A missing signature sets no problem here; installer_paquet refuses that state itself.
        p.signature = p.signataire ? EtatSignature::valide : EtatSignature::absente;
    } catch (const Erreur&) {
        p.signature = EtatSignature::invalide;
        // With no publisher to check against, an intact package is not "modified".
        if (editeurs.empty())
            probleme(sans_editeur_de_confiance().texte(Langue::francais));
        else
            probleme("Signature invalide : le paquet a été modifié après sa signature, ou ne vient pas d'un éditeur de "
                     "confiance.");
    }
    // Sets a message without stopping, so a package of format 2 still gets its files listed.
    if (p.signature != EtatSignature::invalide && p.manifeste.format != format_paquet)
        probleme("Format de paquet " + std::to_string(p.manifeste.format) +
                 " : cette version de Tarvik ne lit que le format " + std::to_string(format_paquet) + ".");

    std::set<fs::path> destinations;
    for (const FichierPaquet& f : p.manifeste.fichiers) {
        // An entry whose path is refused is still listed, with its replacement flag left false.
        FichierExamine examine{f.chemin, f.octets, false};
        bool accepte = false;
        try {
            const fs::path destination = politique_chemins_paquet(racines, f.chemin);
            accepte = true;
            examine.remplacement = existe(destination);
            // Two entries for one destination: the second would overwrite the
            // first's temporary copy and fail after it was put in place.
            if (!destinations.insert(destination).second)
                probleme(citer_chemin(f.chemin) + " figure deux fois dans le manifeste.");
        } catch (const Erreur& e) {
            probleme(e.texte(Langue::francais));
        }
        // A refused path already holds this entry's problem, and is not looked up outside the folder.
        if (accepte && !fichier_de_taille(dossier / f.chemin, f.octets))
            probleme(citer_chemin(f.chemin) + " est absent du paquet ou incomplet.");
        // The sizes come from the manifest, so the sum stops at the maximum instead of wrapping.
        // With a total of max - 10 and an entry of 20, 20 > 10 gives max. Refused and absent files
        // count too.
        p.octets = f.octets > std::numeric_limits<std::uint64_t>::max() - p.octets
                       ? std::numeric_limits<std::uint64_t>::max()
                       : p.octets + f.octets;
        p.fichiers.push_back(std::move(examine));
    }
    if (p.manifeste.fichiers.empty()) probleme("Le paquet ne contient aucun fichier.");
    return p;
}

nlohmann::ordered_json paquet_examine_en_json(const PaquetExamine& p) {
    // Made an array from the start, so that a package without files gives [] and not null.
    nlohmann::ordered_json fichiers = nlohmann::ordered_json::array();
    for (const auto& f : p.fichiers)
        fichiers.push_back({{"chemin", f.chemin}, {"octets", f.octets}, {"action", f.remplacement ? "remplacement" : "ajout"}});
    const char* signature = p.signature == EtatSignature::valide    ? "valide"
                            : p.signature == EtatSignature::absente ? "absente"
                                                                    : "invalide";
    // An absent value becomes a JSON null, so the key is present in every report.
    const auto texte = [](const std::optional<std::string>& t) { return t ? nlohmann::ordered_json(*t) : nullptr; };
    return {{"dossier", texte_chemin(p.dossier)}, {"manifeste", manifeste_en_json(p.manifeste)},
            {"fichiers", std::move(fichiers)},    {"octets", p.octets},
            {"signature", signature},             {"signataire", texte(p.signataire)},
            {"probleme", texte(p.probleme)}};
}

}  // namespace tarvik::app
