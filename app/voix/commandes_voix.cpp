// The natural voice's commands: installed or not, read passages, stop, and
// the interface's report of a reading with the system's own voice.
#include "app/appareil/appareil.h"
#include "app/commandes/toutes.h"
#include "app/voix/voix_naturelle.h"

namespace tarvik::app {

void enregistrer_commandes_voix(RegistreCommandes& registre) {
    registre.enregistrer("voix_naturelle", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return Resultat(nlohmann::json(voix_installee(c.etat<EtatVoixNaturelle>("voix")->donnees)));
    });
    registre.enregistrer("parler_voix_naturelle", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        DemandeLecture d;
        d.lecture = c.arguments.requis<std::int64_t>("lecture");
        d.morceaux = liste_de_textes(c.arguments, "morceaux");
        d.debut = c.arguments.requis<std::uint64_t>("debut");
        // The device settings' speed and voice unless the reading names its own.
        const auto vitesse = c.arguments.optionnel<double>("vitesse");
        const auto voix = c.arguments.optionnel<std::int64_t>("voix");
        const ReglagesAppareil r =
            vitesse && voix ? ReglagesAppareil{} : copier_reglages_appareil(*c.etat<EtatAppareil>("appareil"));
        d.vitesse = vitesse.value_or(r.vitesse_lecture);
        d.voix = voix.value_or(r.voix_lecture);
        d.langue = c.arguments.requis<std::string>("langue");
        lancer_voix_naturelle(c.etat<EtatVoixNaturelle>("voix"), c.etat<Audio>("audio"), c.pont, std::move(d));
        return Resultat(nlohmann::json(nullptr));
    });
    registre.enregistrer("taire_voix_naturelle", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        arreter_lecture_voix(*c.etat<EtatVoixNaturelle>("voix"));
        return Resultat(nlohmann::json(nullptr));
    });
    // Nothing to do on this side: the page keeps its own reading state.
    registre.enregistrer("session_lecture_systeme", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        c.arguments.requis<bool>("active");
        return Resultat(nlohmann::json(nullptr));
    });
}

}  // namespace tarvik::app
