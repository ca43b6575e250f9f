#include "app/wikipedia/schema_wikipedia.h"

#include "moteur/commun/erreur.h"
#include "moteur/wikipedia/article_wikipedia.h"
#include "moteur/wikipedia/nettoyage_article.h"

namespace tarvik::app {

namespace {

ReponseSchema refus() { return {404, {{"Access-Control-Allow-Origin", "*"}}, Octets{}}; }

// A header value as web views take it: no NUL or line break, no white
// space at either end.
bool valeur_entete_valide(std::string_view v) {
    if (v.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return false;
    const auto blanc = [](char c) { return c == ' ' || c == '\t'; };
    return v.empty() || (!blanc(v.front()) && !blanc(v.back()));
}

}  // namespace

ReponseSchema servir_wikipedia(wikipedia::EtatWikipedia& etat, std::string_view chemin_uri) {
    while (chemin_uri.starts_with('/')) chemin_uri.remove_prefix(1);
    const std::size_t barre = chemin_uri.find('/');
    if (barre == std::string_view::npos) return refus();
    const std::string fichier = wikipedia::decoder_chemin_url(chemin_uri.substr(0, barre));
    const std::string chemin = wikipedia::decoder_chemin_url(chemin_uri.substr(barre + 1));
    try {
        const auto archive = wikipedia::ouvrir_archive_wikipedia(etat, fichier);
        const auto trouvee = wikipedia::entree_par_chemin(*archive, chemin);
        if (!trouvee) return refus();
        const zim::EntreeZim entree = zim::suivre_redirections_zim(*archive, *trouvee);
        if (entree.genre != zim::GenreEntree::contenu) return refus();
        const std::string mime = wikipedia::type_mime_entree(*archive, entree);
        if (mime.starts_with("text/html") || mime.find("javascript") != std::string::npos) return refus();
        if (!valeur_entete_valide(mime)) return refus();
        const std::string contenu = zim::contenu_entree_zim(*archive, entree);
        // The policy keeps script inert in what the archive calls an image
        // (SVG, XML): it is on every answer that carries a body.
        return {200,
                {{"Content-Type", mime},
                 {"Cache-Control", "max-age=86400"},
                 {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"},
                 {"Access-Control-Allow-Origin", "*"},
                 {"X-Content-Type-Options", "nosniff"}},
                Octets(contenu.begin(), contenu.end())};
    } catch (const Erreur&) {
        return refus();
    }
}

}  // namespace tarvik::app
