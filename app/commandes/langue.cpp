#include "app/commandes/langue.h"

#include <atomic>

#include "app/execution/execution.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {
std::atomic<bool> anglais{false};
}

Langue langue_interface() { return anglais.load(std::memory_order_relaxed) ? Langue::anglais : Langue::francais; }

void regler_langue_interface(Langue langue) { anglais.store(langue == Langue::anglais, std::memory_order_relaxed); }

Langue langue_depuis_texte(std::string_view langue) {
    // Any Unicode white space: a no-break space pasted around "fr" is still French.
    const std::string texte = rogner_blancs(langue);
    const bool fr = texte.size() == 2 && (texte[0] | 0x20) == 'f' && (texte[1] | 0x20) == 'r';
    return fr ? Langue::francais : Langue::anglais;
}

std::string message_erreur(const std::exception_ptr& erreur, std::string_view commande) {
    try {
        std::rethrow_exception(erreur);
    } catch (const Erreur& e) {
        return e.texte(langue_interface());
    } catch (const std::exception& e) {
        signaler_echec_fil("commande " + std::string(commande), e.what());
    } catch (...) {
        signaler_echec_fil("commande " + std::string(commande), "exception inconnue");
    }
    return langue_interface() == Langue::anglais ? "Internal error: the operation did not complete."
                                                 : "Erreur interne : l'opération n'a pas abouti.";
}

}  // namespace tarvik::app

#include "app/commandes/toutes.h"

namespace tarvik::app {

void enregistrer_commandes_langue(RegistreCommandes& registre) {
    registre.enregistrer("definir_langue", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        regler_langue_interface(langue_depuis_texte(c.arguments.requis<std::string>("langue")));
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
