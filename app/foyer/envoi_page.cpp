#include "app/foyer/envoi_page.h"

#include <string>
#include <string_view>

#include "app/commandes/arguments.h"
#include "app/commandes/envois.h"

namespace tarvik::app {

EnvoiPage lire_envoi_page(const Octets& corps) {
    constexpr std::string_view incomplet = "envoi du fichier incomplet";
    const EnvoiEncadre envoi = lire_envoi_encadre(corps, incomplet);
    const Arguments entete(Corps::depuis_json(envoi.entete), "ajouter_fichier_papier");
    EnvoiPage e;
    e.papier_id = entete.requis<std::int64_t>("papier_id");
    const auto contenu = entete.requis<std::uint64_t>("contenu");
    if (contenu > envoi.charge.size()) throw Erreur(std::string(incomplet));
    e.page = envoi.charge.first(contenu);
    e.miniature = envoi.charge.subspan(contenu);
    return e;
}

}  // namespace tarvik::app
