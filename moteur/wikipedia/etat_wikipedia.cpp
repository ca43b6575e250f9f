/*
 * Lists the installed archives and hands out open ones through a cache keyed by file name. Each
 * request reads the file's metadata again and compares it with the cached copy, so a replaced file
 * is reopened. Callers share ownership of an archive, which therefore outlives its removal from
 * the cache.
 */
#include "moteur/wikipedia/etat_wikipedia.h"

#include <sys/stat.h>

#include <algorithm>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/zim/archives_dossier.h"

namespace tarvik::wikipedia {

namespace {

Erreur archive_absente(std::string_view fichier) {
    const std::string cite = extrait_pour_message(fichier);
    return message_bilingue("archive Wikipédia absente : " + cite, "Wikipedia archive not found: " + cite);
}

}  // namespace

MetaArchive lire_meta_archive(const fs::path& chemin) {
    struct stat s {};
    // On failure `lisible` stays false. Two unreadable results compare equal, which is why the
    // cache tests `lisible` as well as equality.
    if (::stat(chemin.c_str(), &s) != 0) return {};
    MetaArchive meta;
    meta.lisible = true;
    meta.taille = static_cast<std::uint64_t>(s.st_size);
    meta.modification = std::pair<std::int64_t, std::int64_t>{s.st_mtim.tv_sec, s.st_mtim.tv_nsec};
    return meta;
}

std::vector<std::string> archives_wikipedia(const fs::path& dossier_donnees) {
    std::vector<std::string> noms;
    auto listing = zim::ListingDossier::ouvrir(dossier_donnees / "wikipedia");
    if (!listing) return noms;
    while (auto chemin = zim::zim_suivant(*listing)) {
        std::string nom = utf8_avec_remplacement(chemin->filename().native());
        if (nom.size() > 3 && nom.ends_with(".zim") && !nom.starts_with(".")) noms.push_back(std::move(nom));
    }
    // The binary searches over this list, here and in oublier_archives_desinstallees, need this
    // order.
    std::sort(noms.begin(), noms.end());
    return noms;
}

std::shared_ptr<const zim::ArchiveZim> ouvrir_archive_wikipedia(EtatWikipedia& etat, std::string_view fichier) {
    if (fichier.find('/') != std::string_view::npos || fichier.find('\\') != std::string_view::npos)
        throw archive_absente(fichier);
    const std::string nom(fichier);
    const fs::path chemin = etat.dossier_donnees / "wikipedia" / nom;
    // Read before the archive is opened: if the file changes in between, the cache keeps the older
    // metadata and the next call reopens it.
    const MetaArchive meta = lire_meta_archive(chemin);
    {
        // The lock covers only the lookup, not the folder listing or the opening, so a slow disk
        // does not hold up other archives. Two threads may then open the same file; the later
        // insertion replaces the earlier, and both pointers stay usable.
        std::lock_guard verrou(etat.verrou_cache);
        auto it = etat.cache_archives.find(nom);
        if (it != etat.cache_archives.end()) {
            if (meta.lisible && it->second.meta.lisible && meta == it->second.meta) return it->second.archive;
            etat.cache_archives.erase(it);
        }
    }
    const auto installees = archives_wikipedia(etat.dossier_donnees);
    if (!std::binary_search(installees.begin(), installees.end(), nom)) throw archive_absente(fichier);
    auto archive = std::make_shared<const zim::ArchiveZim>(zim::ouvrir_zim(chemin));
    std::lock_guard verrou(etat.verrou_cache);
    etat.cache_archives.insert_or_assign(nom, ArchiveEnCache{archive, meta});
    return archive;
}

// `installees` must be sorted in byte order, as archives_wikipedia returns it. An empty list
// clears the cache.
void oublier_archives_desinstallees(EtatWikipedia& etat, const std::vector<std::string>& installees) {
    std::lock_guard verrou(etat.verrou_cache);
    std::erase_if(etat.cache_archives, [&](const auto& paire) {
        return !std::binary_search(installees.begin(), installees.end(), paire.first);
    });
}

}  // namespace tarvik::wikipedia
