/*
 * Turns an archive's file name and an optional article path into a cleaned HTML page. article_zim
 * takes the open archive from the shared cache, finds the entry, follows its redirects, and
 * accepts the target only if it is HTML content. The path it returns has the form that
 * entree_par_chemin reads, so it can be passed back in.
 */
#include "moteur/wikipedia/article_wikipedia.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/wikipedia/nettoyage_article.h"

namespace tarvik::wikipedia {

std::string adresse_base_archive(std::string_view fichier) {
    return "wikipedia://localhost/" + encoder_chemin_url(fichier) + "/";
}

std::optional<zim::EntreeZim> entree_par_chemin(const zim::ArchiveZim& archive, std::string_view chemin) {
    std::optional<std::uint32_t> index;
    if (archive.espace_contenu() == 'C') {
        index = zim::chercher_entree_zim(archive, 'C', chemin);
    } else {
        // In this form "A/Paris" means namespace 'A' and path "Paris", so the slash must be the
        // second character.
        if (chemin.size() < 2 || chemin[1] != '/') return std::nullopt;
        index = zim::chercher_entree_zim(archive, chemin[0], chemin.substr(2));
    }
    if (!index) return std::nullopt;
    return zim::lire_entree_zim(archive, *index);
}

std::string type_mime_entree(const zim::ArchiveZim& archive, const zim::EntreeZim& entree) {
    const auto& types = archive.types_mime();
    return entree.type_mime < types.size() ? types[entree.type_mime] : "application/octet-stream";
}

ArticleWikipedia article_zim(EtatWikipedia& etat, std::string_view fichier, const std::optional<std::string>& chemin) {
    const auto archive = ouvrir_archive_wikipedia(etat, fichier);
    const std::string base = adresse_base_archive(fichier);

    ArticleWikipedia article;
    zim::EntreeZim entree;
    if (!chemin) {
        std::optional<std::uint32_t> accueil = archive->entete().page_principale;
        // The header's main page comes first; the 'W' entry is looked up only when the header
        // names none.
        if (!accueil) accueil = zim::chercher_entree_zim(*archive, 'W', "mainPage");
        if (!accueil) throw Erreur("l'archive n'a pas de page d'accueil");
        entree = zim::suivre_redirections_zim(*archive, zim::lire_entree_zim(*archive, *accueil));
    } else {
        auto trouvee = entree_par_chemin(*archive, *chemin);
        if (!trouvee) throw Erreur("article absent : " + *chemin);
        // Noted before the redirect is followed, because `entree` then holds the target and its
        // title.
        if (trouvee->genre == zim::GenreEntree::redirection) article.redirige_depuis = trouvee->titre;
        entree = zim::suivre_redirections_zim(*archive, *trouvee);
    }
    if (entree.genre != zim::GenreEntree::contenu) throw Erreur("« " + entree.titre + " » est vide");
    const std::string mime = type_mime_entree(*archive, entree);
    // A prefix test, so that a type with parameters such as "text/html; charset=utf-8" passes too.
    if (!mime.starts_with("text/html"))
        throw Erreur("« " + entree.titre + " » n'est pas un article (" + mime + ")");

    article.chemin = archive->espace_contenu() == 'C' ? entree.chemin : std::string(1, entree.espace) + "/" + entree.chemin;
    article.titre = entree.titre;
    // The reader gets the size limit, and invalid UTF-8 is replaced before the cleaner sees the
    // text. The cleaner is given the path after redirects, not the one asked for.
    const std::string texte = utf8_avec_remplacement(zim::contenu_entree_zim(*archive, entree, zim::TAILLE_MAX_ARTICLE));
    article.html = nettoyer_article(texte, article.chemin, base);
    return article;
}

}  // namespace tarvik::wikipedia
