#include "app/demarrage/preparation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "app/appareil/appareil.h"
#include "app/assistant/arret_serveurs.h"
#include "app/assistant/etat_assistant.h"
#include "app/bibliotheque/etat_import.h"
#include "app/carte/gps.h"
#include "app/carte/position.h"
#include "app/carte/poste_station.h"
#include "app/chemins/chemins.h"
#include "app/poste_radio/canal_prive.h"
#include "app/poste_radio/connexion_poste.h"
#include "app/appareils_lies/etat_liaison.h"
#include "app/partage/etat_partage.h"
#include "app/partage/offres_reseau.h"
#include "app/partage/serveur_terminaux.h"
#include "app/partage/telechargement.h"
#include "app/poste_radio/etat_radio.h"
#include "radio/reseau/activite_reseau.h"
#include "app/coffre/coffre.h"
#include "app/coffre/foyer_coffre.h"
#include "app/demarrage/arret.h"
#include "app/demarrage/serveurs_orphelins.h"
#include "app/dotation/dotation.h"
#include "app/ecoute/ecoute.h"
#include "app/entretien/entretien.h"
#include "app/execution/execution.h"
#include "app/execution/journal_demarrage.h"
#include "app/foyer/acces_foyer.h"
#include "app/masquage/masquage.h"
#include "plugins/systeme/systeme.h"
#include "app/mesure/mesure.h"
#include "app/notifications/systeme.h"
#include "app/packs/etat_packs.h"
#include "app/parole/dictee.h"
#include "app/voix/moteurs_inactifs.h"
#include "app/voix/voix_naturelle.h"
#include "app/parametres/etat_parametres.h"
#include "app/partage_catalogue/partage_catalogue.h"
#include "app/rapports/rapports.h"
#include "app/sauvegarde/echange.h"
#include "app/mises_a_jour/installation.h"
#include "app/stockage/stockage.h"
#include "app/support/support.h"
#include "app/verrou/garde.h"
#include "app/verrou/verrou.h"
#include "moteur/carte/itineraires.h"
#include "moteur/carte/relief.h"
#include "moteur/wikipedia/etat_wikipedia.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/objets/equipements_lieu.h"

namespace tarvik::app {

namespace {

// verrou.json as the start-up reads it. A record that says no code is set
// is believed only while the vault does not need one.
Garant garant_au_demarrage(const LectureVerrou& lu, const fs::path& donnees) {
    if (lu.enregistrement.code) return Garant::enregistrement;
    enum { absent, illisible, par_code, sans_code } coffre = absent;
    try {
        if (auto e = lire_coffre(donnees)) coffre = mode_code(e->scelle.protection) ? par_code : sans_code;
    } catch (const Erreur&) {
        coffre = illisible;
    }
    if (coffre == par_code) return Garant::coffre;
    if (!lu.endommage) return Garant::enregistrement;
    return coffre == sans_code ? Garant::aucun_code : Garant::aucun;
}

std::shared_ptr<Verrou> charger_verrou(const fs::path& donnees) {
    LectureVerrou lu = lire_verrou(donnees / "verrou.json");
    const Garant garant = garant_au_demarrage(lu, donnees);
    // Whoever damaged the record gets the longest waits, not fresh attempts.
    if (garant == Garant::coffre) lu.enregistrement.erreurs = std::max<std::uint32_t>(lu.enregistrement.erreurs, 9);
    auto verrou = std::make_shared<Verrou>(donnees / "verrou.json", lu.enregistrement);
    verrou->garant = garant;
    verrou->session_ouverte = !verrou->code_exige();
    return verrou;
}

bool existe(const fs::path& p) {
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0;  // follows links, as the marker's rule says
}

}  // namespace

void ouvrir_foyer_au_demarrage(Coffre& coffre, foyer::EtatFoyer& etat) {
    try {
        FoyerOuvert foyer = ouvrir_foyer_coffre(coffre);
        noter_demarrage(foyer.provisoire ? "foyer provisoire" : "foyer ouvert");
        etat.terminer_ouverture(std::move(foyer.connexion), foyer.provisoire);
    } catch (const std::exception& e) {
        // Not even the stand-in: every household command says why.
        noter_demarrage("foyer impossible");
        const auto* erreur = dynamic_cast<const Erreur*>(&e);
        etat.terminer_ouverture((erreur ? *erreur : Erreur(e.what())).avec_contexte("ouverture des données du foyer"));
    }
}

std::optional<std::uint64_t> memoire_physique() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long taille = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || taille <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(taille);
}

namespace {

template <class T>
void inscrire(Etats& etats, std::string_view nom, std::shared_ptr<T> etat) {
    etats.enregistrer(std::move(etat));
    noter_demarrage("etat " + std::string(nom));
}

}  // namespace

// Services of subsystems this program does not have yet register neither a
// state nor a thread here.
void charger_etats_au_demarrage(Noyau& noyau, const Emplacements& emplacements,
                                std::shared_ptr<Trousseau> trousseau) {
    Etats& etats = noyau.etats();
    auto chemins = std::make_shared<Chemins>(Chemins{emplacements.racine, emplacements.donnees});

    // A restore a crash cut short is finished or undone before any database
    // is opened, so that its gap never becomes a new empty household.
    std::optional<std::string> restauration_en_suspens;
    try {
        reprendre_restauration(chemins->donnees);
    } catch (const std::exception& e) {
        restauration_en_suspens = "Restauration interrompue, fichiers gardés de côté : " + texte_erreur(e);
    }

    // Temporary files of writers a crash or a kill stopped, before any state reads its files.
    for (const fs::path& dossier : chemins->dossiers_des_ecritures()) effacer_fichiers_provisoires(dossier);

    // The lock, then the vault where no code is needed, then the household
    // database with the vault's key (the in-memory stand-in without it).
    noter_demarrage("etape restauration");
    auto verrou = charger_verrou(chemins->donnees);
    noter_demarrage("etape verrou");
    auto coffre = std::make_shared<Coffre>(chemins->donnees, chemins->base_foyer(), std::move(trousseau));
    coffre->dossiers_annexes = {chemins->recus()};
    // On a root with no vault, no household folder and no lock code, nothing
    // the loading reads below is protected yet: the vault is created on the
    // database's thread, before the database.
    const bool code_defini = lire_etat_verrou(*verrou).actif;
    const auto present = [](const fs::path& p) {
        std::error_code ec;
        return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
    };
    const bool coffre_a_creer = !code_defini && !restauration_en_suspens && !present(chemins->donnees / "coffre.json") &&
                                !present(chemins->base_foyer().parent_path());
    if (!coffre_a_creer) {
        ouvrir_coffre_au_demarrage(*coffre, code_defini);
        noter_demarrage("etape coffre");
    }
    if (restauration_en_suspens) {
        std::lock_guard v(coffre->mutex);
        coffre->restauration_en_suspens = coffre->erreur = restauration_en_suspens;
    }
    // The household database opens on a thread of its own, the window's page
    // loading meanwhile: the lock of the connection makes whoever needs it
    // wait, and the core holds the commands that need it behind one another.
    auto etat_foyer = std::make_shared<foyer::EtatFoyer>(foyer::EtatFoyer::EnOuverture{});
    // The loops that never end by themselves; the exit (or the core's end) stops and joins them.
    etats.enregistrer(std::make_shared<FilsPermanents>());
    const auto fils = etats.chercher<FilsPermanents>();
    if (!fils->lancer("ouverture du foyer",
                      [coffre, etat_foyer, chemins, coffre_a_creer, &etats,
                       avant = etats.chercher<AvantOuvertureFoyer>()](std::stop_token) {
                          if (avant && avant->attendre) avant->attendre();
                          if (coffre_a_creer) {
                              ouvrir_coffre_au_demarrage(*coffre, false);
                              noter_demarrage("etape coffre");
                          }
                          ouvrir_foyer_au_demarrage(*coffre, *etat_foyer);
                          // The loading's own pass found no key yet.
                          if (coffre_a_creer) lancer_entretien_donnees(coffre, *chemins, etats.chercher<EtatImport>());
                      }))
        throw Erreur("création du fil d'ouverture du foyer impossible");
    noyau.definir_retenue({[etat_foyer] { return etat_foyer->verrou.en_ouverture(); },
                           [](std::string_view commande) { return !commande_sans_foyer(commande); }});

    // Settings and state files, in their order; each gives its default when unreadable.
    auto itineraires = std::make_shared<carte::EtatItineraires>(chemins->racine, chemins->donnees);
    auto relief = std::make_shared<carte::Relief>(chemins->donnees / "carte/relief");
    auto dictee = std::make_shared<EtatDictee>(chemins->racine, chemins->donnees);
    auto ecoute = std::make_shared<EtatEcoute>(chemins->racine, chemins->donnees);
    auto parametres = creer_etat_parametres(chemins->donnees);
    noter_demarrage("etape parametres");
    auto packs = std::make_shared<EtatPacks>(*chemins, lire_catalogue_integre());
    // A superseded routing zone is named by the first pack that installs it.
    itineraires->nom_pack = [packs](std::string_view temoin) -> std::optional<std::string> {
        for (const Pack& pack : packs->catalogue.packs)
            if (std::find(pack.temoins.begin(), pack.temoins.end(), temoin) != pack.temoins.end()) return pack.nom;
        return std::nullopt;
    };
    auto appareil = creer_etat_appareil(chemins->donnees);
    noter_demarrage("etape appareil");
    // The private channel before the station, which reads it once running.
    auto canal_prive = charger_etat_canal_prive(chemins->donnees);
    auto radio = charger_etat_radio(chemins->donnees);
    noter_demarrage("etape radio");
    auto partage = charger_etat_partage(*chemins);
    partage->changement = [pont = noyau.pont()] {
        if (pont) pont->emettre("partage-maj", nullptr);
    };
    // Every household-network service binds and sends where this says; a test may have set its own.
    if (!etats.chercher<radio::reseau::ConfigReseau>()) etats.enregistrer(std::make_shared<radio::reseau::ConfigReseau>());
    auto liaison = charger_etat_liaison(
        chemins->donnees,
        ServicesLiaison{etat_foyer, [parametres] { return parametres_courants(*parametres).messagerie.indicatif; },
                        [canal_prive]() -> std::optional<std::string> {
                            if (const auto canal = canal_courant(*canal_prive)) return canal->nom;
                            return std::nullopt;
                        },
                        [pont = noyau.pont()](std::string_view evenement) {
                            if (pont) pont->emettre(evenement, nullptr);
                        },
                        *etats.chercher<radio::reseau::ConfigReseau>()});
    // The pages' indicator follows the household network's activities; it
    // goes with the core, so a core started later in the process has its own.
    etats.enregistrer(std::make_shared<radio::reseau::ObservationActivite>([pont = noyau.pont()](std::uint32_t n) {
        if (pont) pont->emettre("activite-reseau", nlohmann::json{{"en_cours", n}});
    }));
    auto assistant = std::make_shared<EtatAssistant>(chemins->donnees, memoire_physique(), appareil);
    auto support = std::make_shared<EtatSupport>(chemins->donnees / "support-attente.json");
    if (!fils->lancer("support", [pont = noyau.pont(), support](std::stop_token arret) {
            boucle_support(pont, support, {}, arret);
        }))
        throw Erreur("création du fil du support impossible");
    auto partage_catalogue =
        std::make_shared<EtatPartageCatalogue>(chemins->donnees / "partage-catalogue.json", RecenserObjetsCrees(etats));
    if (!fils->lancer("partage du catalogue", [partage_catalogue, pont = noyau.pont()](std::stop_token arret) {
            boucle_partage_catalogue(partage_catalogue, pont, arret);
        }))
        throw Erreur("création du fil du partage du catalogue impossible");
    auto mesure = std::make_shared<EtatMesure>(chemins->donnees / "mesure.json");
    fixer_premier_jour(*mesure, horloge_systeme());
    noter_demarrage("etape mesure");
    if (!fils->lancer("mesure", [mesure](std::stop_token arret) { boucle_mesure(mesure, arret); }))
        throw Erreur("création du fil de la mesure impossible");

    inscrire(etats, "EtatSupport", support);
    inscrire(etats, "EtatPartageCatalogue", partage_catalogue);
    inscrire(etats, "EtatMesure", mesure);
    inscrire(etats, "Chemins", chemins);
    inscrire(etats, "EtatAssistant", assistant);
    // The exit ends the language-model servers first.
    if (const auto services = etats.chercher<ServicesEnCours>())
        services->inscrire(Service::serveurs_modele, [assistant] { arreter_serveur_modele(*assistant); });
    inscrire(etats, "EtatImport", std::make_shared<EtatImport>(chemins->racine, chemins->donnees, assistant));
    inscrire(etats, "EtatItineraires", itineraires);
    if (const auto services = etats.chercher<ServicesEnCours>())
        services->inscrire(Service::itineraires, [itineraires] { carte::arreter_service_itineraires(*itineraires); });
    inscrire(etats, "Relief", relief);
    auto localisation = std::make_shared<Localisation>();
    inscrire(etats, "Localisation", localisation);
    inscrire(etats, "EtatDictee", dictee);
    auto voix = std::make_shared<EtatVoixNaturelle>(chemins->racine, chemins->donnees);
    inscrire(etats, "EtatVoixNaturelle", voix);
    // The idle-engine reaper, every 30 s for the program's life.
    if (!fils->lancer("moteurs inactifs",
                      [moteurs = MoteursSurveilles{appareil, assistant, itineraires, voix}](std::stop_token arret) {
                          liberer_moteurs_inactifs(
                              moteurs, [] { return std::chrono::steady_clock::now(); },
                              [&arret](std::chrono::seconds periode) { return attendre_ou_arret(arret, periode); });
                      }))
        throw Erreur("création du fil des moteurs inactifs impossible");
    if (const auto services = etats.chercher<ServicesEnCours>())
        services->inscrire(Service::dictee, [dictee] { arreter_dictee_en_cours(*dictee); });
    inscrire(etats, "EtatEcoute", ecoute);
    if (const auto services = etats.chercher<ServicesEnCours>())
        services->inscrire(Service::ecoute_radio, [ecoute] { arreter_ecoute_en_cours(*ecoute); });
    inscrire(etats, "EtatWikipedia", std::make_shared<wikipedia::EtatWikipedia>(chemins->donnees));
    inscrire(etats, "EtatParametres", parametres);
    inscrire(etats, "EtatPacks", packs);
    inscrire(etats, "EtatAppareil", appareil);
    inscrire(etats, "Verrou", verrou);
    inscrire(etats, "Coffre", coffre);
    inscrire(etats, "EtatFoyer", etat_foyer);
    inscrire(etats, "EtatCanalPrive", canal_prive);
    inscrire(etats, "EtatRadio", radio);
    // The radio map reaches the station's store through these two.
    const std::shared_ptr<PosteCarte> poste_carte = std::make_shared<PosteStation>(radio, canal_prive);
    inscrire(etats, "PosteCarte", poste_carte);
    inscrire<PublicationCarte>(etats, "PublicationCarte", std::make_shared<PublicationParPoste>(poste_carte));
    inscrire(etats, "EtatPartage", partage);
    // The household's transfer and offer server, for the program's life.
    partage->sources_offres =
        std::make_shared<const SourcesOffres>(SourcesOffres{*chemins, packs->catalogue.packs, editeurs_de_confiance()});
    {
        SourcesServeur sources;
        sources.cle_groupe = [canal_prive]() -> std::optional<Octets> {
            auto c = canal_courant(*canal_prive);
            if (!c || c->cle.empty()) return std::nullopt;
            return std::move(c->cle);
        };
        sources.station = [radio]() -> std::optional<LectureStation> {
            std::lock_guard verrou(radio->verrou);
            const radio::StatutPoste& s = radio->statut;
            if (!s.wifi.en_service || !s.noeud) return std::nullopt;
            return LectureStation{*s.noeud, s.wifi};
        };
        sources.liaison = etats.chercher<radio::reseau::ConfigReseau>()->liaison;
        sources.telecharger = [packs](TacheTelechargement tache) {
            tache.packs = packs;
            telecharger_transfert(std::move(tache));
        };
        if (!fils->lancer("serveur des terminaux", [partage, sources](std::stop_token arret) {
                lancer_serveur_terminaux(partage, sources, arret);
            }))
            throw Erreur("création du fil du serveur des terminaux impossible");
        if (const auto services = etats.chercher<ServicesEnCours>())
            services->inscrire(Service::partage, [partage] { arreter_partage_reseau(*partage); });
    }
    inscrire(etats, "EtatLiaison", liaison);
    // The places read and save their equipment as objects.
    inscrire(etats, "ServicesObjetsLieu",
             std::make_shared<foyer::ServicesObjetsLieu>(objets::services_objets_lieu()));

    // The GPS reader on the port of the settings, stopped and awaited at exit.
    lancer_lecture_gps(*localisation, parametres_courants(*parametres).messagerie.port_gps);
    if (const auto services = etats.chercher<ServicesEnCours>())
        services->inscrire(Service::suivi_position, [localisation] { arreter_lecture_gps(*localisation); });
    // A station kept connected comes back; the exit stops it without touching that wish.
    if (const auto services = etats.chercher<ServicesEnCours>())
        services->inscrire(Service::station_radio, [radio] { arreter_poste_radio(*radio); });
    reprendre_poste_au_demarrage(etats, noyau.pont(), [coffre] { return coffre->copie_cle().has_value(); });
    // The household sync, last in the exit's order.
    lancer_synchro_foyer(*liaison);
    if (const auto services = etats.chercher<ServicesEnCours>())
        services->inscrire(Service::liaison_foyer, [liaison] { arreter_liaison_foyer(*liaison); });

    noyau.definir_garde([verrou](std::string_view commande) { return refus_verrouille(*verrou, commande); });

    // With a key loaded, personal data left in clear moves to its encrypted places.
    lancer_entretien_donnees(etats);
    noter_demarrage("etape entretien");
}

void lire_interrupteur_rapports(const fs::path& donnees) {
    const Chemins chemins{{}, donnees};
    rapports_desactives.store(existe(chemins.rapports_arretes()), std::memory_order_release);
}

void preparer_application(Noyau& noyau, const Emplacements& emplacements, std::shared_ptr<Trousseau> trousseau) {
    const Chemins chemins{emplacements.racine, emplacements.donnees};
    lire_interrupteur_rapports(chemins.donnees);
    arreter_serveurs_orphelins(chemins.donnees);
    noter_demarrage("etape serveurs-orphelins");
    // Before anything reads the data: an installation cut short is finished or rolled back.
    reprendre_installation(chemins.donnees);
    if (!lancer_fil("carte microSD", [chemins] { verifier_emplacement_packs(chemins); }))
        throw Erreur("création du fil de vérification du stockage impossible");

    charger_etats_au_demarrage(noyau, emplacements, std::move(trousseau));

    poser_poignee_systeme(noyau.etats().obtenir<Systeme>("systeme", "preparer_application")->application);
    if (const auto notifications = noyau.etats().chercher<EtatNotificationsSysteme>())
        notifications->poser(notifications_du_systeme());
    noter_demarrage("etape notifications");
    const Etats& etats = noyau.etats();
    if (!lancer_fil("masquage de l'écran",
                    [parametres = etats.obtenir<EtatParametres>("parametres", "masquage"),
                     verrou = etats.obtenir<Verrou>("verrou", "masquage")] {
                        appliquer_masquage_au_demarrage(parametres, verrou);
                    }))
        throw Erreur("création du fil de masquage impossible");
    // A profile waiting in the data folder is applied once, on its own thread.
    if (dotation_en_attente(chemins.donnees) &&
        !lancer_fil("dotation", [contexte = contexte_dotation(etats, chemins.donnees, noyau.pont())] { lire_dotation(contexte); }))
        throw Erreur("création du fil de dotation impossible");
}

}  // namespace tarvik::app
