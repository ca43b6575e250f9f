// Generated from the catalogue sheets: upkeep gestures, formats, unit figures,
// and usefulness levels of each kind, in catalogue order.
// A weight that has no source is left absent. The sheets set usefulness
// levels for the kinds that back a guide sheet, the needs of the equipment
// review; a kind whose sheet sets none takes those of the official household
// kit lists (sources/objets/kits-urgence.json), 0 in all three on no list.
#include "moteur/objets/catalogue_donnees.h"

#include <array>
#include <cstddef>
#include <optional>

#include "moteur/objets/kits_urgence.h"

namespace tarvik::objets::donnees {

namespace {

using G = CodeGeste;
// A `nullopt` copy converts to each optional column in these tables, whether `double`, month
// count, sheet number or `Utilite`. It means the figure is not known, which is not the same as
// zero: `eau` has no calorie figure, while `cafe` has a known 0.0.
constexpr auto nul = std::nullopt;

// Each row is a guide sheet, an interval in months and a code. Rows carry no kind key: the
// trailing names are labels the compiler ignores, and a row belongs to a kind purely by position,
// because `ligne` below takes them off in order. Rows of one kind must stay adjacent and follow
// the order of the `ligne` calls. Adding one means raising the array size here and the gesture
// count of its kind together; with the size raised alone, the spare slot would be a zero-month
// `verifier`.
constexpr std::array<Geste, 200> tous_gestes = {{
    {23, 6, G::recharger},  // station
    {nul, 12, G::verifier},  // panneau-pliant
    {nul, 12, G::verifier},  // panneau-solaire
    {nul, 6, G::verifier},  // batterie-domestique
    {nul, 6, G::verifier},  // onduleur
    {nul, 48, G::piles},  // onduleur
    {nul, 12, G::verifier},  // inverseur-source
    {nul, 3, G::verifier},  // groupe-electrogene
    {23, 6, G::recharger},  // batterie-externe
    {2, 6, G::verifier},  // chargeur-telephone
    {2, 6, G::verifier},  // adaptateur-usb
    {2, 6, G::verifier},  // adaptateur-usb-c
    {2, 6, G::verifier},  // cable-usb-c
    {2, 6, G::verifier},  // cable-usb-c-usb-c
    {2, 6, G::verifier},  // cable-micro-usb
    {2, 6, G::verifier},  // chargeur-solaire
    {2, 6, G::verifier},  // chargeur-manivelle
    {nul, 120, G::peremption},  // piles
    {23, 6, G::recharger},  // piles-rechargeables
    {nul, 12, G::peremption},  // jerrican
    {2, 6, G::piles},  // lampe-frontale
    {2, 6, G::piles},  // lampe-torche
    {2, 6, G::piles},  // lanterne
    {23, 6, G::recharger},  // lanterne-solaire
    {2, 6, G::verifier},  // lampe-dynamo
    {2, 6, G::verifier},  // allumettes
    {2, 6, G::verifier},  // briquet-bic
    {nul, 36, G::peremption},  // batons-lumineux
    {nul, 24, G::peremption},  // eau
    {nul, 12, G::verifier},  // bidon-eau
    {nul, 6, G::verifier},  // filtre-eau
    {nul, 60, G::peremption},  // pastilles-eau
    {nul, 12, G::peremption},  // javel
    {nul, 12, G::verifier},  // cuve-eau-pluie
    {nul, 6, G::verifier},  // garde-manger
    {nul, 36, G::peremption},  // conserves
    {nul, 24, G::peremption},  // aliments-secs
    {24, 60, G::peremption},  // lyophilises
    {nul, 36, G::peremption},  // rations-combat
    {nul, 60, G::peremption},  // barres-rations
    {nul, 24, G::peremption},  // epicerie
    {nul, 6, G::peremption},  // lait-longue-conservation
    {nul, 12, G::peremption},  // compotes
    {nul, 12, G::peremption},  // fruits-secs
    {nul, 12, G::peremption},  // biscuits
    {nul, 12, G::peremption},  // barres-cereales
    {nul, 12, G::peremption},  // oleagineux
    {nul, 24, G::peremption},  // oeufs-poudre
    {nul, 24, G::peremption},  // semences
    {2, 6, G::verifier},  // rechaud
    {nul, 12, G::verifier},  // bouteille-gaz
    {nul, 12, G::verifier},  // sac-couchage
    {2, 6, G::verifier},  // vetements-chauds
    {2, 6, G::verifier},  // vetement-pluie
    {2, 6, G::verifier},  // chaussures-solides
    {nul, 48, G::peremption},  // chaufferettes
    {nul, 12, G::verifier},  // tente
    {29, 6, G::verifier},  // pharmacie
    {29, 6, G::verifier},  // trousse-secours
    {29, 6, G::verifier},  // medicaments
    {nul, 84, G::peremption},  // comprimes-iode
    {nul, 12, G::piles},  // thermometre
    {29, 6, G::verifier},  // garrot
    {29, 6, G::verifier},  // pansement-compressif
    {nul, 60, G::peremption},  // pansement-compressif
    {nul, 60, G::peremption},  // masques
    {nul, 24, G::verifier},  // lunettes-rechange
    {nul, 1, G::verifier},  // defibrillateur
    {nul, 48, G::piles},  // defibrillateur
    {nul, 24, G::peremption},  // defibrillateur
    {29, 6, G::verifier},  // ciseaux-pince
    {nul, 36, G::peremption},  // poche-froid
    {nul, 12, G::piles},  // lecteur-glycemie
    {2, 6, G::piles},  // appareils-auditifs
    {nul, 36, G::peremption},  // savon
    {nul, 36, G::peremption},  // savon-liquide
    {nul, 36, G::peremption},  // gel-hydroalcoolique
    {nul, 36, G::peremption},  // shampoing
    {nul, 36, G::peremption},  // dentifrice
    {2, 6, G::verifier},  // trousse-toilette
    {nul, 1, G::verifier},  // detecteur-fumee
    {nul, 120, G::remplacer},  // detecteur-fumee
    {nul, 1, G::verifier},  // detecteur-co
    {nul, 84, G::remplacer},  // detecteur-co
    {nul, 12, G::verifier},  // extincteur
    {nul, 120, G::remplacer},  // extincteur
    {nul, 12, G::verifier},  // couverture-anti-feu
    {2, 6, G::verifier},  // sacs
    {nul, 12, G::verifier},  // echelle-evacuation
    {nul, 12, G::verifier},  // batardeau
    {nul, 12, G::verifier},  // pompe-relevage
    {2, 6, G::piles},  // radio
    {2, 6, G::piles},  // talkie-walkie
    {23, 6, G::recharger},  // telephone-secours
    {2, 6, G::piles},  // gps-randonnee
    {nul, 12, G::verifier},  // corde-escalade
    {nul, 120, G::remplacer},  // corde-escalade
    {nul, 12, G::verifier},  // baudrier
    {nul, 120, G::remplacer},  // baudrier
    {2, 6, G::verifier},  // kit-voiture
    {nul, 12, G::verifier},  // copies-papiers
    {nul, 12, G::verifier},  // carte-identite
    {nul, 12, G::verifier},  // passeport
    {nul, 12, G::verifier},  // permis-conduire
    {nul, 12, G::verifier},  // permis-chasse
    {nul, 12, G::verifier},  // justificatif-domicile
    {nul, 12, G::peremption},  // lait-infantile
    {nul, 18, G::peremption},  // petits-pots
    {2, 6, G::verifier},  // couches
    {nul, 12, G::peremption},  // nourriture-animaux
    {nul, 12, G::verifier},  // casier-vin
    {nul, 12, G::verifier},  // caisse-vin
    {9, 12, G::revision},  // chaudiere
    {9, 12, G::revision},  // poele
    {nul, 12, G::verifier},  // vanne-eau
    {nul, 24, G::revision},  // pompe-a-chaleur
    {9, 12, G::revision},  // ballon-eau-chaude
    {nul, 1, G::verifier},  // detecteur-chaleur
    {nul, 120, G::remplacer},  // detecteur-chaleur
    {nul, 1, G::verifier},  // detecteur-gaz
    {nul, 60, G::remplacer},  // detecteur-gaz
    {nul, 12, G::piles},  // detecteur-fuite
    {nul, 6, G::verifier},  // eclairage-detection
    {nul, 12, G::verifier},  // clapet-anti-retour
    {nul, 6, G::verifier},  // differentiel
    {nul, 12, G::verifier},  // parafoudre
    {nul, 12, G::piles},  // testeur-tension
    {nul, 12, G::verifier},  // chauffage-appoint
    {nul, 12, G::verifier},  // cuve-fioul
    {nul, 12, G::verifier},  // cuve-gaz-aerienne
    {nul, 12, G::verifier},  // cuve-gaz-enterree
    {nul, 12, G::verifier},  // climatiseur
    {nul, 6, G::verifier},  // kit-solaire
    {nul, 3, G::recharger},  // batterie-12v
    {nul, 12, G::verifier},  // eolienne
    {23, 6, G::recharger},  // booster-batterie
    {2, 6, G::verifier},  // briquet-tempete
    {nul, 6, G::verifier},  // filtre-gravite
    {nul, 6, G::verifier},  // paille-filtrante
    {2, 6, G::piles},  // sterilisateur-uv
    {nul, 12, G::verifier},  // citerne-souple
    {nul, 12, G::verifier},  // pompe-manuelle
    {29, 6, G::verifier},  // trousse-trauma
    {nul, 60, G::peremption},  // pansements-hemostatiques
    {nul, 36, G::peremption},  // sels-rehydratation
    {nul, 24, G::peremption},  // complements-vitamines
    {nul, 12, G::piles},  // oxymetre
    {nul, 12, G::piles},  // tensiometre
    {nul, 60, G::peremption},  // gants-nitrile
    {nul, 36, G::peremption},  // kit-dentaire
    {nul, 36, G::peremption},  // repulsif-insectes
    {nul, 12, G::verifier},  // gilet-sauvetage
    {nul, 12, G::verifier},  // embarcation-gonflable
    {nul, 12, G::verifier},  // coffre-enterre
    {nul, 12, G::verifier},  // tube-cache
    {nul, 60, G::peremption},  // masque-gaz
    {nul, 120, G::remplacer},  // casque-protection
    {nul, 12, G::piles},  // dosimetre
    {nul, 12, G::piles},  // alarme-autonome
    {nul, 12, G::verifier},  // alarme-mecanique
    {nul, 6, G::verifier},  // camera-surveillance
    {nul, 48, G::peremption},  // aerosol-defense
    {nul, 12, G::verifier},  // antenne-lora
    {23, 6, G::recharger},  // noeud-lora
    {23, 6, G::recharger},  // smartphone-tout-en-un
    {23, 6, G::recharger},  // pack-radio-operateur
    {nul, 6, G::verifier},  // ssd-programme
    {23, 6, G::recharger},  // telephone-satellite
    {nul, 12, G::verifier},  // balise-detresse
    {nul, 60, G::piles},  // balise-detresse
    {2, 6, G::piles},  // recepteur-ondes-courtes
    {nul, 12, G::verifier},  // antenne-radio
    {nul, 12, G::piles},  // megaphone
    {nul, 6, G::verifier},  // disque-sauvegarde
    {23, 6, G::recharger},  // liseuse
    {2, 6, G::verifier},  // kit-survie
    {nul, 12, G::verifier},  // tronconneuse
    {nul, 6, G::recharger},  // visseuse
    {nul, 12, G::verifier},  // ruche
    {nul, 1, G::verifier},  // voiture
    {46, 12, G::vidange},  // voiture
    {46, 24, G::controle_technique},  // voiture
    {nul, 6, G::verifier},  // velo
    {nul, 12, G::verifier},  // chaines-neige
    {29, 6, G::verifier},  // trousse-animaux
    {nul, 6, G::verifier},  // concentrateur-oxygene
    {nul, 6, G::verifier},  // appareil-ppc
    {nul, 36, G::peremption},  // lentilles-contact
    {nul, 24, G::peremption},  // creme-solaire
    {nul, 24, G::peremption},  // stabilisateur-carburant
    {nul, 48, G::peremption},  // kit-crevaison
    {2, 6, G::piles},  // lampe-stroboscopique
    {nul, 36, G::peremption},  // fusees-detresse
    {nul, 36, G::piles},  // montre-aiguilles
    {nul, 18, G::peremption},  // cafe
    {nul, 24, G::peremption},  // the
    {nul, 18, G::peremption},  // chocolat
    {nul, 12, G::peremption},  // nouilles-instantanees
    {29, 6, G::verifier},  // pansements
    {nul, 12, G::peremption},  // carburant
}};

// Columns are kcal, litres, key, grams and keeping months. As with the gestures, rows are tied to
// a kind by position. Order inside a kind matters as well, since the first row is the default that
// `format_du_catalogue` falls back on. Keys are unique within a kind but not across the table:
// `granules` appears under `bois-chauffage`, `chaudiere` and `poele` with three different weights,
// so a key must be looked up within its own kind's span.
constexpr std::array<FormatGenre, 128> tous_formats = {{
    {nul, nul, "usb-c", 80.0, nul},  // chargeur-telephone
    {nul, nul, "lightning", 80.0, nul},  // chargeur-telephone
    {nul, nul, "micro-usb", 80.0, nul},  // chargeur-telephone
    {nul, nul, "aa", 23.0, 120},  // piles
    {nul, nul, "aaa", 11.5, 120},  // piles
    {nul, nul, "aaaa", 6.5, 84},  // piles
    {nul, nul, "c", 66.0, 120},  // piles
    {nul, nul, "d", 135.0, 120},  // piles
    {nul, nul, "9v", 45.0, 84},  // piles
    {nul, nul, "bouton", 3.0, 120},  // piles
    {nul, nul, "cr123a", 17.0, 120},  // piles
    {nul, nul, "18650", 47.0, nul},  // piles
    {nul, nul, "auditive", 0.3, 36},  // piles
    {nul, nul, "cylindrique", 350.0, nul},  // bougies
    {nul, nul, "pot", 250.0, nul},  // bougies
    {nul, nul, "menagere", 60.0, nul},  // bougies
    {nul, nul, "chauffe-plat", 15.0, nul},  // bougies
    {nul, 1.5, "bouteille", 1550.0, nul},  // eau
    {nul, 5.0, "bidon-5l", 5150.0, nul},  // eau
    {nul, 0.5, "petite-bouteille", 520.0, nul},  // eau
    {nul, 1.0, "bouteille-1l", 1035.0, nul},  // eau
    {nul, 2.0, "bouteille-2l", 2060.0, nul},  // eau
    {nul, 3.785, "gallon", 3850.0, nul},  // eau
    {nul, 18.927, "bonbonne-5gal", 19650.0, nul},  // eau
    {60.0, nul, "demi", 450.0, nul},  // conserves
    {130.0, nul, "thon", 190.0, nul},  // conserves
    {150.0, nul, "quart", 240.0, nul},  // conserves
    {1000.0, nul, "plat", 880.0, nul},  // conserves
    {4300.0, nul, "confit", 1450.0, nul},  // conserves
    {1750.0, nul, "pates", 500.0, nul},  // aliments-secs
    {3500.0, nul, "riz", 1000.0, nul},  // aliments-secs
    {1700.0, nul, "legumineuses", 500.0, nul},  // aliments-secs
    {1850.0, nul, "flocons", 500.0, nul},  // aliments-secs
    {1800.0, nul, "semoule", 510.0, nul},  // aliments-secs
    {1750.0, nul, "puree", 520.0, 12},  // aliments-secs
    {280.0, nul, "soupe", 80.0, 18},  // aliments-secs
    {550.0, nul, "sachet", 150.0, 60},  // lyophilises
    {2500.0, nul, "boite", 1000.0, 300},  // lyophilises
    {8280.0, 1.0, "huile", 960.0, 18},  // epicerie
    {4000.0, nul, "sucre", 1010.0, nul},  // epicerie
    {1520.0, nul, "miel", 700.0, 24},  // epicerie
    {0.0, nul, "sel", 1030.0, nul},  // epicerie
    {0.0, nul, "gros-sel-1kg", 1020.0, nul},  // epicerie
    {0.0, nul, "gros-sel-5kg", 5060.0, nul},  // epicerie
    {0.0, nul, "gros-sel-10kg", 10100.0, nul},  // epicerie
    {3400.0, nul, "farine", 1010.0, 12},  // epicerie
    {160.0, nul, "levure", 50.0, 24},  // epicerie
    {180.0, 1.0, "vinaigre", 1050.0, nul},  // epicerie
    {460.0, 1.0, "uht", 1050.0, 6},  // lait-longue-conservation
    {2000.0, nul, "poudre", 500.0, 18},  // lait-longue-conservation
    {nul, nul, "sachet", 20.0, nul},  // semences
    {nul, nul, "pommes-de-terre", 1000.0, 6},  // semences
    {nul, nul, "haricots", 100.0, 36},  // semences
    {nul, nul, "feves", 100.0, 60},  // semences
    {nul, nul, "pois", 100.0, 36},  // semences
    {nul, nul, "courges", 10.0, 60},  // semences
    {nul, nul, "choux", 10.0, 48},  // semences
    {nul, nul, "poireaux", 10.0, 24},  // semences
    {nul, nul, "blettes", 10.0, 48},  // semences
    {nul, nul, "carottes", 10.0, 36},  // semences
    {nul, nul, "salades", 10.0, 36},  // semences
    {nul, nul, "radis", 10.0, 48},  // semences
    {nul, nul, "230", 370.0, nul},  // cartouches-gaz
    {nul, nul, "100", 200.0, nul},  // cartouches-gaz
    {nul, nul, "450", 650.0, nul},  // cartouches-gaz
    {nul, nul, "250", 360.0, nul},  // cartouches-gaz
    {nul, nul, "13kg", 23000.0, nul},  // bouteille-gaz
    {nul, nul, "6kg", 13000.0, nul},  // bouteille-gaz
    {nul, nul, "panier", 15000.0, nul},  // bois-chauffage
    {nul, nul, "stere", 450000.0, nul},  // bois-chauffage
    {nul, nul, "granules", 15000.0, nul},  // bois-chauffage
    {nul, nul, "paracetamol", 30.0, 36},  // medicaments
    {nul, nul, "ibuprofene", 30.0, 36},  // medicaments
    {nul, nul, "paracetamol-enfant", 150.0, 24},  // medicaments
    {nul, nul, "antihistaminique", 20.0, 36},  // medicaments
    {nul, nul, "hydrocortisone", 40.0, 36},  // medicaments
    {nul, nul, "brulures", 60.0, 36},  // medicaments
    {nul, nul, "antidiarrheique", 20.0, 36},  // medicaments
    {nul, nul, "antiacide", 60.0, 36},  // medicaments
    {nul, nul, "laxatif", 100.0, 36},  // medicaments
    {nul, nul, "mal-transports", 20.0, 36},  // medicaments
    {nul, nul, "traitement", 50.0, nul},  // medicaments
    {nul, nul, "secours", 60.0, nul},  // medicaments
    {nul, nul, "boite", 150.0, nul},  // medicaments
    {nul, nul, "rouleau", 100.0, nul},  // papier-toilette
    {nul, nul, "mouchoirs", 80.0, nul},  // papier-toilette
    {nul, nul, "30l", 160.0, nul},  // sacs-poubelle
    {nul, nul, "50l", 240.0, nul},  // sacs-poubelle
    {nul, nul, "100l", 300.0, nul},  // sacs-poubelle
    {nul, nul, "150l", 550.0, nul},  // sacs-poubelle
    {nul, nul, "200l", 1000.0, nul},  // sacs-poubelle
    {nul, nul, "poudre-2kg", 3500.0, nul},  // extincteur
    {nul, nul, "poudre-1kg", 1800.0, nul},  // extincteur
    {nul, nul, "mousse-6l", 10000.0, nul},  // extincteur
    {nul, 5.0, "5l", 250.0, nul},  // sac-a-dos
    {nul, 10.0, "10l", 400.0, nul},  // sac-a-dos
    {nul, 20.0, "20l", 700.0, nul},  // sac-a-dos
    {nul, 30.0, "30l", 1000.0, nul},  // sac-a-dos
    {nul, 40.0, "40l", 1300.0, nul},  // sac-a-dos
    {nul, 50.0, "50l", 1600.0, nul},  // sac-a-dos
    {nul, 65.0, "65l", 2000.0, nul},  // sac-a-dos
    {nul, nul, "enveloppe", 40.0, nul},  // argent-liquide
    {nul, nul, "billet-5", 1.0, nul},  // argent-liquide
    {nul, nul, "billet-10", 1.0, nul},  // argent-liquide
    {nul, nul, "billet-20", 1.0, nul},  // argent-liquide
    {nul, nul, "billet-50", 1.0, nul},  // argent-liquide
    {nul, nul, "billet-100", 1.0, nul},  // argent-liquide
    {nul, nul, "gaz", 40000.0, nul},  // chaudiere
    {nul, nul, "fioul", 150000.0, nul},  // chaudiere
    {nul, nul, "bois", 400000.0, nul},  // chaudiere
    {nul, nul, "granules", 300000.0, nul},  // chaudiere
    {nul, nul, "electrique", 30000.0, nul},  // chaudiere
    {nul, nul, "bois", 120000.0, nul},  // poele
    {nul, nul, "granules", 100000.0, nul},  // poele
    {nul, nul, "insert", 150000.0, nul},  // poele
    {nul, nul, "cheminee", 500000.0, nul},  // poele
    {nul, nul, "split", 38000.0, nul},  // climatiseur
    {nul, nul, "reversible", 40000.0, nul},  // climatiseur
    {nul, nul, "mobile", 30000.0, nul},  // climatiseur
    {nul, nul, "compresses", 60.0, 60},  // pansements
    {nul, nul, "pansements", 40.0, 60},  // pansements
    {nul, nul, "ampoules", 20.0, 60},  // pansements
    {nul, nul, "sparadrap", 30.0, nul},  // pansements
    {nul, nul, "bande", 40.0, 60},  // pansements
    {nul, nul, "antiseptique", 120.0, 36},  // pansements
    {nul, nul, "serum-physiologique", 180.0, 36},  // pansements
    {nul, 1.0, "essence", 750.0, 12},  // carburant
    {nul, 1.0, "gazole", 840.0, 12},  // carburant
}};

// The sheets as written, with the levels each sets (none: see the header).
struct Feuilles {
    // Indexed by catalogue rank, in step with `niveaux`: slot n of both arrays describes the same
    // kind. The `utilite` member in these sheets is a placeholder until `fiches()` fills it.
    std::array<FicheGenre, 364> fiches{};
    // Kept apart from the sheets because `FicheGenre::utilite` is not optional and so cannot say
    // that no level was set. An empty slot asks for the fallback, whereas a present `{0, 0, 0}` is
    // a decision that must be kept.
    std::array<std::optional<Utilite>, 364> niveaux{};
};

// The lambda is called on the spot during compilation, so the joined table costs nothing at
// start-up. Constant evaluation also guards the row count on one side: a 365th `ligne` call would
// write past the arrays and stop the build. One call too few would compile and leave a last sheet
// with an empty key.
constexpr Feuilles feuilles = [] {
    Feuilles t{};
    // Three independent cursors: `i` is the next kind, `ig` the next unused gesture and `ifo` the
    // next unused format. They only move forward, so each call depends on the counts given by all
    // the calls before it.
    std::size_t i = 0, ig = 0, ifo = 0;
    // Captures by reference because it both fills `t` and advances the cursors. The two counts are
    // the delicate arguments: a count that is one too high or too low, yet still in range,
    // compiles and hands every later kind its neighbour's rows. For example, giving `station` two
    // gestures would take the row of `panneau-pliant` and shift all that follows.
    const auto ligne = [&](std::string_view genre, std::optional<double> kcal, std::optional<double> volume_l,
                           std::size_t n_gestes, std::size_t n_formats, std::optional<double> poids_g,
                           std::optional<Utilite> utilite) {
        // The spans are views into the two arrays above, not copies. That works in a constant and
        // after copying a sheet because those arrays have static storage. Initialisation is
        // positional, so reordering the members of `FicheGenre` could silently swap kcal, litres
        // and other fields of the same type.
        t.fiches[i] = {kcal, volume_l, genre, std::span(tous_gestes).subspan(ig, n_gestes),
                       std::span(tous_formats).subspan(ifo, n_formats), poids_g, Utilite{0, 0, 0}};
        // The increment belongs in this second write: the sheet above and the level here must use
        // the same `i`, and only then may it move to the next kind.
        t.niveaux[i++] = utilite;
        // Advanced after the spans are cut, so the next kind starts where this one ended. With a
        // count of 0 the cursor stays put and the next kind begins at the same row.
        ig += n_gestes;
        ifo += n_formats;
    };
    // Arguments are key, kcal, litres, gesture count, format count, grams and levels. The first
    // call takes gesture 0 and moves `ig` to 1, while `ifo` stays at 0. The levels read home, on
    // foot, car: this 12 kg object is essential at home, not relevant on foot and important in the
    // car.
    ligne("station", nul, nul, 1, 0, 12000.0, Utilite{3, 0, 2});
    ligne("panneau-pliant", nul, nul, 1, 0, 6000.0, Utilite{2, 0, 2});
    ligne("panneau-solaire", nul, nul, 1, 0, nul, Utilite{2, 0, 0});
    ligne("batterie-domestique", nul, nul, 1, 0, nul, Utilite{2, 0, 0});
    // Takes two rows, gestures 4 and 5: a check every 6 months and batteries every 48. Both codes
    // are recurring, so the shortest interval for the kind is 6.
    ligne("onduleur", nul, nul, 2, 0, nul, Utilite{2, 0, 0});
    ligne("inverseur-source", nul, nul, 1, 0, nul, Utilite{1, 0, 0});
    ligne("groupe-electrogene", nul, nul, 1, 0, nul, Utilite{2, 0, 1});
    ligne("batterie-externe", nul, nul, 1, 0, 350.0, Utilite{3, 3, 3});
    // The first kind with formats: it takes rows 0 to 2 and leaves `ifo` at 3 for `piles`. The
    // 80.0 g here repeats the weight of `usb-c`, its first format, so the two places have to
    // change together.
    ligne("chargeur-telephone", nul, nul, 1, 3, 80.0, Utilite{3, 2, 3});
    ligne("adaptateur-usb", nul, nul, 1, 0, 50.0, Utilite{2, 2, 2});
    ligne("adaptateur-usb-c", nul, nul, 1, 0, 60.0, Utilite{2, 2, 2});
    ligne("cable-usb-c", nul, nul, 1, 0, 40.0, Utilite{3, 2, 3});
    // A final `nul` leaves the level slot empty, so the kind gets its levels from the kit lists
    // when `fiches()` first runs. The `nul` just before it is the weight, which is unrelated.
    ligne("cable-usb-c-usb-c", nul, nul, 1, 0, nul, nul);
    ligne("cable-micro-usb", nul, nul, 1, 0, nul, nul);
    ligne("chargeur-solaire", nul, nul, 1, 0, nul, nul);
    ligne("chargeur-manivelle", nul, nul, 1, 0, nul, nul);
    // Takes format rows 3 to 12, with `aa` first, hence 23.0 g. Three formats state a shorter life
    // than the 120 months of the gesture: `aaaa` and `9v` keep 84 months and `auditive` 36.
    // `18650` states none, so by the header's fallback rule it gets the 120 of the gesture.
    ligne("piles", nul, nul, 1, 10, 23.0, Utilite{3, 3, 3});
    ligne("piles-rechargeables", nul, nul, 1, 0, nul, Utilite{2, 2, 2});
    // The first kind with no gesture. `ig` stays at 19 through this row and the next three, so
    // `jerrican` correctly receives gesture 19.
    ligne("chargeur-piles", nul, nul, 0, 0, nul, Utilite{2, 0, 1});
    ligne("convertisseur-12v", nul, nul, 0, 0, nul, nul);
    ligne("multiprise", nul, nul, 0, 0, nul, nul);
    ligne("rallonge", nul, nul, 0, 0, 1200.0, Utilite{2, 0, 1});
    // A kind can have a volume without having formats; the 20.0 litres then live only in this row,
    // with no format row to keep in step. The weight is absent, which readers must not take as 0
    // g.
    ligne("jerrican", nul, 20.0, 1, 0, nul, Utilite{2, 0, 3});
    ligne("lampe-frontale", nul, nul, 1, 0, 90.0, Utilite{3, 3, 3});
    ligne("lampe-torche", nul, nul, 1, 0, 150.0, Utilite{3, 2, 3});
    ligne("lanterne", nul, nul, 1, 0, nul, Utilite{3, 0, 2});
    ligne("lanterne-solaire", nul, nul, 1, 0, nul, nul);
    ligne("lampe-dynamo", nul, nul, 1, 0, nul, Utilite{2, 2, 2});
    // Formats without gestures: `ifo` goes from 13 to 17 while `ig` stays where it was. The two
    // cursors never have to move together.
    ligne("bougies", nul, nul, 0, 4, 350.0, Utilite{3, 0, 1});
    ligne("allumettes", nul, nul, 1, 0, nul, Utilite{3, 2, 2});
    ligne("briquet-bic", nul, nul, 1, 0, nul, Utilite{3, 3, 3});
    ligne("batons-lumineux", nul, nul, 1, 0, nul, nul);
    // Seven formats, rows 17 to 23. The default is the 1.5 litre `bouteille`, although the list
    // also has smaller ones, so an unrecognised format counts as 1.5 litres and 1550 g. No format
    // states a keeping period, and the 24 months of the gesture apply to each of them.
    ligne("eau", nul, 1.5, 1, 7, 1550.0, Utilite{3, 3, 3});
    ligne("bidon-eau", nul, 10.0, 1, 0, nul, nul);
    ligne("gourde", nul, 0.75, 0, 0, nul, Utilite{2, 3, 3});
    ligne("filtre-eau", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("pastilles-eau", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("javel", nul, 1.0, 1, 0, nul, Utilite{3, 0, 1});
    ligne("cuve-eau-pluie", nul, nul, 1, 0, nul, nul);
    ligne("garde-manger", nul, nul, 1, 0, nul, Utilite{2, 0, 0});
    // The 60.0 kcal is that of `demi`, the first format, and not an average. The spread is wide:
    // `confit` holds 4300, about 70 times as much, so totals must use the chosen format rather
    // than this sheet figure.
    ligne("conserves", 60.0, nul, 1, 5, 450.0, Utilite{3, 1, 3});
    // The gesture gives 24 months, but `puree` states 12 and `soupe` 18, and a format's own period
    // comes first. `riz` states none and keeps the 24.
    ligne("aliments-secs", 1750.0, nul, 1, 7, 500.0, Utilite{3, 0, 2});
    // A format can also lengthen the keeping period: `boite` states 300 months against 60 for the
    // gesture, while `sachet` repeats the 60. The gesture is therefore a default and not an upper
    // limit.
    ligne("lyophilises", 550.0, nul, 1, 2, 150.0, Utilite{2, 3, 3});
    ligne("rations-combat", 3200.0, nul, 1, 0, nul, nul);
    ligne("barres-rations", 2400.0, nul, 1, 0, nul, Utilite{2, 3, 3});
    // Takes format rows 38 to 47, with `huile` first, which explains the high 8280 kcal default.
    // The salt formats carry 0.0 kcal on purpose as a known figure; `nul` there would mean
    // unknown. Salt, sugar and vinegar state no period and so fall back on the 24 months of the
    // gesture.
    ligne("epicerie", 8280.0, 1.0, 1, 10, 960.0, Utilite{3, 0, 1});
    // The two formats differ in which figures they have: `uht` gives 1.0 litre and 6 months, while
    // `poudre` has no volume and keeps 18 months. The sheet's litre must not be applied to
    // `poudre`.
    ligne("lait-longue-conservation", 460.0, 1.0, 1, 2, 1050.0, Utilite{3, 0, 2});
    ligne("compotes", 60.0, nul, 1, 0, nul, Utilite{2, 2, 2});
    ligne("fruits-secs", 700.0, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("biscuits", 900.0, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("barres-cereales", 600.0, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("oleagineux", 1200.0, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("oeufs-poudre", 1450.0, nul, 1, 0, nul, nul);
    // The longest run but one, with twelve format rows, 50 to 61. The generic `sachet` comes first
    // and takes the gesture's 24 months; the named seeds state their own, from 6 months for
    // `pommes-de-terre` to 60 for `feves` and `courges`.
    ligne("semences", nul, nul, 1, 12, 20.0, Utilite{1, 0, 0});
    ligne("ouvre-boite", nul, nul, 0, 0, nul, Utilite{3, 1, 2});
    ligne("rechaud", nul, nul, 1, 0, nul, Utilite{3, 2, 3});
    // The format keys are text that happens to look like numbers, and they are not in ascending
    // order. `230` stands first and is therefore the default, with the 370.0 g shown here; sorting
    // the rows would change that default.
    ligne("cartouches-gaz", nul, nul, 0, 4, 370.0, Utilite{3, 2, 3});
    ligne("bouteille-gaz", nul, nul, 1, 2, 23000.0, nul);
    ligne("popote", nul, nul, 0, 0, nul, Utilite{2, 2, 2});
    ligne("couverts", nul, nul, 0, 0, nul, Utilite{2, 2, 2});
    ligne("tablettes-combustibles", nul, nul, 0, 0, nul, Utilite{1, 2, 2});
    ligne("glaciere", nul, nul, 0, 0, nul, nul);
    // The default `panier` weighs 15 kg and `stere` 450 kg, thirty times as much, so falling back
    // on the first format changes a weight total considerably.
    ligne("bois-chauffage", nul, nul, 0, 3, 15000.0, nul);
    ligne("couverture-survie", nul, nul, 0, 0, nul, Utilite{2, 3, 3});
    ligne("couvertures", nul, nul, 0, 0, nul, Utilite{3, 1, 2});
    ligne("sac-couchage", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("vetements-chauds", nul, nul, 1, 0, nul, Utilite{3, 3, 3});
    ligne("vetement-pluie", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("chaussures-solides", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("gants-travail", nul, nul, 0, 0, nul, Utilite{2, 2, 2});
    ligne("chaufferettes", nul, nul, 1, 0, nul, nul);
    ligne("tente", nul, nul, 1, 0, nul, nul);
    ligne("bache", nul, nul, 0, 0, nul, nul);
    ligne("ventilateur", nul, nul, 0, 0, nul, nul);
    ligne("pharmacie", nul, nul, 1, 0, nul, Utilite{3, 0, 2});
    ligne("trousse-secours", nul, nul, 1, 0, nul, Utilite{3, 3, 3});
    // Thirteen formats, rows 71 to 83, the longest run of any kind. The single gesture is a
    // 6-month check and not a `peremption`, so there is no period to fall back on: `paracetamol`
    // keeps its own 36 months, whereas `traitement`, `secours` and `boite` have none at all.
    ligne("medicaments", nul, nul, 1, 13, 30.0, Utilite{3, 3, 3});
    ligne("comprimes-iode", nul, nul, 1, 0, nul, Utilite{3, 3, 3});
    ligne("thermometre", nul, nul, 1, 0, nul, Utilite{3, 1, 2});
    ligne("garrot", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    // Two gestures of different nature. The check every 6 months gives the upkeep interval and
    // cites guide sheet 29; the 60-month `peremption` gives the keeping period and cites no sheet.
    // Neither figure stands in for the other.
    ligne("pansement-compressif", nul, nul, 2, 0, nul, Utilite{2, 3, 3});
    ligne("masques", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("lunettes-rechange", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    // Three gestures, rows 67 to 69: a check each month, batteries at 48 months and content that
    // expires at 24. The shortest recurring interval is 1. The 24 is left out of that choice
    // because `peremption` is not a recurring upkeep.
    ligne("defibrillateur", nul, nul, 3, 0, 2000.0, Utilite{1, 0, 0});
    ligne("ciseaux-pince", nul, nul, 1, 0, nul, Utilite{2, 2, 2});
    ligne("poche-froid", nul, nul, 1, 0, nul, nul);
    ligne("masque-insufflation", nul, nul, 0, 0, nul, nul);
    ligne("pilulier", nul, nul, 0, 0, nul, nul);
    ligne("pochette-isotherme", nul, nul, 0, 0, nul, nul);
    ligne("lecteur-glycemie", nul, nul, 1, 0, nul, nul);
    ligne("appareils-auditifs", nul, nul, 1, 0, nul, nul);
    ligne("aides-marche", nul, nul, 0, 0, nul, nul);
    ligne("brumisateur", nul, nul, 0, 0, nul, nul);
    ligne("savon", nul, nul, 1, 0, nul, Utilite{3, 2, 2});
    ligne("savon-liquide", nul, 0.3, 1, 0, nul, nul);
    ligne("gel-hydroalcoolique", nul, 0.1, 1, 0, nul, Utilite{2, 3, 3});
    ligne("shampoing", nul, 0.25, 1, 0, nul, nul);
    ligne("dentifrice", nul, nul, 1, 0, nul, nul);
    ligne("brosse-dents", nul, nul, 0, 0, nul, nul);
    ligne("papier-toilette", nul, nul, 0, 2, 100.0, Utilite{3, 2, 2});
    // The capacity of these formats appears only in the key text, such as `30l`; `volume_l` is
    // absent in all five rows, so no litres can be summed from them. `sac-a-dos` does the opposite
    // and fills both.
    ligne("sacs-poubelle", nul, nul, 0, 5, 160.0, Utilite{3, 1, 2});
    ligne("protections-periodiques", nul, nul, 0, 0, nul, Utilite{3, 3, 3});
    ligne("trousse-toilette", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    ligne("seau-toilette", nul, nul, 0, 0, nul, nul);
    // The monthly check recurs, while the 120-month `remplacer` counts from when the object was
    // put into service. The upkeep interval is therefore 1 month, and the replacement age has to
    // be read from its own gesture.
    ligne("detecteur-fumee", nul, nul, 2, 0, 150.0, Utilite{3, 0, 0});
    ligne("detecteur-co", nul, nul, 2, 0, nul, Utilite{3, 0, 0});
    // Moves both cursors at once: gestures 84 and 85, formats 91 to 93. The weight is that of
    // `poudre-2kg`, which comes before the lighter `poudre-1kg`, so the default is not the
    // smallest.
    ligne("extincteur", nul, nul, 2, 3, 3500.0, Utilite{3, 0, 2});
    ligne("couverture-anti-feu", nul, nul, 1, 0, nul, nul);
    ligne("sacs", nul, nul, 1, 0, nul, Utilite{1, 2, 2});
    // Here `volume_l` is the capacity of the bag and not a quantity of liquid. The default is the
    // smallest format, 5 litres and 250 g, so a bag of unknown size is counted at the low end.
    ligne("sac-a-dos", nul, 5.0, 0, 7, 250.0, Utilite{1, 3, 3});
    ligne("sifflet", nul, nul, 0, 0, nul, Utilite{1, 3, 2});
    ligne("gilet-reflechissant", nul, nul, 0, 0, nul, Utilite{1, 2, 3});
    ligne("sacs-etanches", nul, nul, 0, 0, nul, Utilite{1, 3, 2});
    ligne("tissu-signalement", nul, nul, 0, 0, nul, Utilite{1, 2, 2});
    ligne("echelle-evacuation", nul, nul, 1, 0, nul, nul);
    ligne("batardeau", nul, nul, 1, 0, nul, nul);
    ligne("sacs-sable", nul, nul, 0, 0, nul, nul);
    ligne("pompe-relevage", nul, nul, 1, 0, nul, nul);
    ligne("coffre-fort", nul, nul, 0, 0, nul, nul);
    ligne("coffre-armes", nul, nul, 0, 0, nul, nul);
    ligne("radio", nul, nul, 1, 0, nul, Utilite{3, 3, 3});
    ligne("talkie-walkie", nul, nul, 1, 0, nul, Utilite{2, 2, 2});
    ligne("telephone-secours", nul, nul, 1, 0, nul, nul);
    ligne("boussole", nul, nul, 0, 0, nul, Utilite{1, 3, 3});
    ligne("carte-papier", nul, nul, 0, 0, nul, Utilite{1, 3, 3});
    ligne("porte-cartes", nul, nul, 0, 0, nul, nul);
    ligne("gps-randonnee", nul, nul, 1, 0, nul, nul);
    ligne("jumelles", nul, nul, 0, 0, nul, nul);
    ligne("carnet-crayon", nul, nul, 0, 0, nul, Utilite{2, 2, 2});
    ligne("box-internet", nul, nul, 0, 0, nul, nul);
    ligne("ordinateur-portable", nul, nul, 0, 0, nul, nul);
    ligne("ordinateur-fixe", nul, nul, 0, 0, nul, nul);
    ligne("couteau", nul, nul, 0, 0, nul, Utilite{2, 3, 3});
    ligne("pince-multifonction", nul, nul, 0, 0, nul, Utilite{2, 3, 3});
    ligne("ruban-adhesif", nul, nul, 0, 0, nul, Utilite{2, 2, 2});
    ligne("cordelette", nul, nul, 0, 0, nul, Utilite{1, 3, 2});
    ligne("corde-escalade", nul, nul, 2, 0, nul, nul);
    ligne("baudrier", nul, nul, 2, 0, nul, nul);
    ligne("boite-a-outils", nul, nul, 0, 0, nul, Utilite{2, 0, 2});
    ligne("pelle", nul, nul, 0, 0, nul, nul);
    ligne("pioche", nul, nul, 0, 0, nul, nul);
    ligne("hache", nul, nul, 0, 0, nul, nul);
    ligne("merlin-coins", nul, nul, 0, 0, nul, nul);
    ligne("scie", nul, nul, 0, 0, nul, nul);
    ligne("scie-pliante", nul, nul, 0, 0, nul, nul);
    ligne("pied-de-biche", nul, nul, 0, 0, nul, nul);
    ligne("kit-voiture", nul, nul, 1, 0, nul, Utilite{1, 0, 3});
    ligne("copies-papiers", nul, nul, 1, 0, nul, Utilite{2, 3, 3});
    // The default `enveloppe` weighs 40 g while each banknote format weighs 1 g, so a missing
    // format makes one note count forty times too heavy. The key text is the one place where a
    // note's value appears.
    ligne("argent-liquide", nul, nul, 0, 6, 40.0, Utilite{3, 3, 3});
    ligne("double-cles", nul, nul, 0, 0, nul, Utilite{2, 3, 3});
    ligne("carte-identite", nul, nul, 1, 0, nul, nul);
    ligne("passeport", nul, nul, 1, 0, nul, nul);
    ligne("permis-conduire", nul, nul, 1, 0, nul, nul);
    ligne("permis-chasse", nul, nul, 1, 0, nul, nul);
    ligne("livret-famille", nul, nul, 0, 0, nul, nul);
    ligne("carnet-sante", nul, nul, 0, 0, nul, nul);
    ligne("justificatif-domicile", nul, nul, 1, 0, nul, nul);
    ligne("jeux-livres", nul, nul, 0, 0, nul, Utilite{2, 1, 2});
    ligne("jeu-de-cartes", nul, nul, 0, 0, nul, Utilite{1, 2, 2});
    ligne("doudou", nul, nul, 0, 0, nul, Utilite{2, 3, 3});
    // Calories with no weight and no format: the 540 kcal comes straight from this row, and an
    // energy-per-gram figure cannot be derived from it.
    ligne("lait-infantile", 540.0, nul, 1, 0, nul, Utilite{3, 3, 3});
    ligne("petits-pots", 180.0, nul, 1, 0, nul, Utilite{3, 3, 3});
    ligne("couches", nul, nul, 1, 0, nul, Utilite{3, 3, 3});
    ligne("lingettes", nul, nul, 0, 0, nul, nul);
    ligne("biberon", nul, nul, 0, 0, nul, nul);
    ligne("tetine", nul, nul, 0, 0, nul, nul);
    ligne("porte-bebe", nul, nul, 0, 0, nul, nul);
    ligne("nourriture-animaux", nul, nul, 1, 0, nul, Utilite{3, 2, 3});
    ligne("caisse-transport", nul, nul, 0, 0, nul, Utilite{1, 2, 3});
    ligne("casier-vin", nul, nul, 1, 0, nul, nul);
    ligne("caisse-vin", nul, nul, 1, 0, nul, nul);
    // Five formats, rows 107 to 111, from 30 kg for `electrique` to 400 kg for `bois`; the first,
    // `gaz`, gives the 40 kg default.
    ligne("chaudiere", nul, nul, 1, 5, 40000.0, Utilite{1, 0, 0});
    // Shares the keys `bois` and `granules` with `chaudiere` but not their weights: `bois` is 120
    // kg here and 400 kg there. This is why the span handed to each kind must hold nothing but its
    // own rows.
    ligne("poele", nul, nul, 1, 4, 120000.0, Utilite{2, 0, 0});
    ligne("tableau-electrique", nul, nul, 0, 0, nul, Utilite{3, 0, 0});
    ligne("compteur-electrique", nul, nul, 0, 0, nul, Utilite{2, 0, 0});
    ligne("gaz", nul, nul, 0, 0, nul, Utilite{3, 0, 0});
    ligne("vanne-eau", nul, nul, 1, 0, nul, Utilite{3, 0, 0});
    ligne("radiateur-electrique", nul, nul, 0, 0, nul, nul);
    ligne("pompe-a-chaleur", nul, nul, 1, 0, nul, nul);
    ligne("ballon-eau-chaude", nul, nul, 1, 0, nul, nul);
    ligne("refrigerateur", nul, nul, 0, 0, nul, nul);
    ligne("congelateur", nul, nul, 0, 0, nul, nul);
    ligne("plaque-induction", nul, nul, 0, 0, nul, nul);
    ligne("plaque-gaz", nul, nul, 0, 0, nul, nul);
    ligne("four", nul, nul, 0, 0, nul, nul);
    ligne("detecteur-chaleur", nul, nul, 2, 0, nul, nul);
    ligne("detecteur-gaz", nul, nul, 2, 0, nul, nul);
    ligne("detecteur-fuite", nul, nul, 1, 0, nul, nul);
    ligne("eclairage-detection", nul, nul, 1, 0, nul, Utilite{1, 0, 0});
    ligne("serrure", nul, nul, 0, 0, nul, Utilite{2, 0, 0});
    ligne("fixation-meubles", nul, nul, 0, 0, nul, nul);
    ligne("barre-appui", nul, nul, 0, 0, nul, nul);
    ligne("clapet-anti-retour", nul, nul, 1, 0, nul, nul);
    ligne("differentiel", nul, nul, 1, 0, nul, nul);
    ligne("parafoudre", nul, nul, 1, 0, nul, nul);
    ligne("borne-recharge", nul, nul, 0, 0, nul, nul);
    ligne("testeur-tension", nul, nul, 1, 0, nul, nul);
    ligne("chauffage-appoint", nul, nul, 1, 0, nul, nul);
    ligne("cuve-fioul", nul, nul, 1, 0, 150000.0, Utilite{1, 0, 0});
    ligne("cuve-gaz-aerienne", nul, nul, 1, 0, nul, nul);
    ligne("cuve-gaz-enterree", nul, nul, 1, 0, nul, nul);
    // Having formats and a weight does not imply having levels. The formats, rows 116 to 118,
    // supply 38 kg from `split`, while the empty level slot still goes to the kit lists.
    ligne("climatiseur", nul, nul, 1, 3, 38000.0, nul);
    // With both counts at 0 the spans are empty but still point into the shared arrays, at the
    // next kind's rows. Looping over them does nothing; reading a first element without checking
    // for emptiness would be invalid.
    ligne("lave-linge", nul, nul, 0, 0, nul, nul);
    ligne("seche-linge", nul, nul, 0, 0, nul, nul);
    ligne("lave-vaisselle", nul, nul, 0, 0, nul, nul);
    ligne("litiere", nul, nul, 0, 0, nul, nul);
    ligne("niche", nul, nul, 0, 0, nul, nul);
    ligne("kit-solaire", nul, nul, 1, 0, nul, nul);
    ligne("batterie-12v", nul, nul, 1, 0, nul, nul);
    ligne("eolienne", nul, nul, 1, 0, nul, nul);
    ligne("booster-batterie", nul, nul, 1, 0, nul, nul);
    ligne("lampe-petrole", nul, nul, 0, 0, nul, nul);
    ligne("petrole-lampant", nul, 5.0, 0, 0, nul, nul);
    ligne("pierre-feu", nul, nul, 0, 0, nul, nul);
    ligne("allume-feu", nul, nul, 0, 0, nul, nul);
    ligne("briquet-tempete", nul, nul, 1, 0, nul, nul);
    ligne("filtre-gravite", nul, nul, 1, 0, nul, nul);
    ligne("paille-filtrante", nul, nul, 1, 0, nul, nul);
    ligne("sterilisateur-uv", nul, nul, 1, 0, nul, nul);
    ligne("citerne-souple", nul, nul, 1, 0, nul, nul);
    ligne("poche-baignoire", nul, nul, 0, 0, nul, nul);
    ligne("pompe-manuelle", nul, nul, 1, 0, nul, nul);
    ligne("seaux-alimentaires", nul, nul, 0, 0, nul, nul);
    ligne("moulin-cereales", nul, nul, 0, 0, nul, nul);
    ligne("sterilisateur-bocaux", nul, nul, 0, 0, nul, nul);
    ligne("deshydrateur", nul, nul, 0, 0, nul, nul);
    ligne("machine-sous-vide", nul, nul, 0, 0, nul, nul);
    ligne("cocotte-fonte", nul, nul, 0, 0, nul, nul);
    ligne("marmite-norvegienne", nul, nul, 0, 0, nul, nul);
    ligne("rechaud-bois", nul, nul, 0, 0, nul, nul);
    ligne("four-solaire", nul, nul, 0, 0, nul, nul);
    ligne("barbecue", nul, nul, 0, 0, nul, nul);
    ligne("charbon-bois", nul, nul, 0, 0, nul, nul);
    ligne("bouillotte", nul, nul, 0, 0, nul, nul);
    ligne("tapis-sol", nul, nul, 0, 0, nul, nul);
    ligne("sac-bivouac", nul, nul, 0, 0, nul, nul);
    ligne("hamac", nul, nul, 0, 0, nul, nul);
    ligne("moustiquaire", nul, nul, 0, 0, nul, nul);
    // A gesture may cite a guide sheet, here 29, while the kind sets no level. The two are stored
    // separately, and the sheet number plays no part in choosing the fallback.
    ligne("trousse-trauma", nul, nul, 1, 0, nul, nul);
    ligne("pansements-hemostatiques", nul, nul, 1, 0, nul, nul);
    ligne("attelle", nul, nul, 0, 0, nul, nul);
    ligne("sels-rehydratation", nul, nul, 1, 0, nul, nul);
    ligne("complements-vitamines", nul, nul, 1, 0, nul, nul);
    ligne("oxymetre", nul, nul, 1, 0, nul, nul);
    ligne("tensiometre", nul, nul, 1, 0, nul, nul);
    ligne("gants-nitrile", nul, nul, 1, 0, nul, nul);
    ligne("kit-dentaire", nul, nul, 1, 0, nul, nul);
    ligne("tire-tique", nul, nul, 0, 0, nul, nul);
    ligne("repulsif-insectes", nul, nul, 1, 0, nul, nul);
    ligne("manuel-secourisme", nul, nul, 0, 0, nul, nul);
    ligne("civiere", nul, nul, 0, 0, nul, nul);
    ligne("sacs-hygieniques", nul, nul, 0, 0, nul, nul);
    ligne("douche-solaire", nul, nul, 0, 0, nul, nul);
    ligne("lessive-manuelle", nul, nul, 0, 0, nul, nul);
    ligne("bottes-waders", nul, nul, 0, 0, nul, nul);
    ligne("gilet-sauvetage", nul, nul, 1, 0, nul, nul);
    ligne("embarcation-gonflable", nul, nul, 1, 0, nul, nul);
    ligne("malle-securite", nul, nul, 0, 0, nul, nul);
    ligne("coffre-enterre", nul, nul, 1, 0, nul, nul);
    ligne("cachette", nul, nul, 0, 0, nul, nul);
    ligne("tube-cache", nul, nul, 1, 0, nul, nul);
    ligne("sac-faraday", nul, nul, 0, 0, nul, nul);
    ligne("masque-gaz", nul, nul, 1, 0, nul, nul);
    ligne("combinaison-protection", nul, nul, 0, 0, nul, nul);
    ligne("lunettes-protection", nul, nul, 0, 0, nul, nul);
    ligne("protections-auditives", nul, nul, 0, 0, nul, nul);
    ligne("bouchons-oreilles", nul, nul, 0, 0, nul, nul);
    // The sole gesture is a `remplacer` at 120 months, so this kind has upkeep data and yet no
    // recurring interval. A non-empty gesture span does not guarantee one.
    ligne("casque-protection", nul, nul, 1, 0, nul, nul);
    ligne("dosimetre", nul, nul, 1, 0, nul, nul);
    ligne("alarme-autonome", nul, nul, 1, 0, nul, nul);
    ligne("alarme-mecanique", nul, nul, 1, 0, nul, nul);
    ligne("camera-surveillance", nul, nul, 1, 0, nul, nul);
    ligne("vision-nocturne", nul, nul, 0, 0, nul, nul);
    ligne("volets-barreaux", nul, nul, 0, 0, nul, nul);
    ligne("cadenas", nul, nul, 0, 0, nul, nul);
    ligne("chaines", nul, nul, 0, 0, nul, nul);
    ligne("antivol", nul, nul, 0, 0, nul, nul);
    ligne("boite-a-cle", nul, nul, 0, 0, nul, nul);
    // The levels are given as three zeros, not as `nul`. The slot is present, so `fiches()` keeps
    // the zeros and never consults the kit lists for this kind; writing `nul` instead would let a
    // list decide.
    ligne("arme-longue", nul, nul, 0, 0, 3500.0, Utilite{0, 0, 0});
    ligne("arme-poing", nul, nul, 0, 0, nul, nul);
    ligne("munitions", nul, nul, 0, 0, nul, nul);
    ligne("arc-arbalete", nul, nul, 0, 0, nul, nul);
    ligne("aerosol-defense", nul, nul, 1, 0, nul, nul);
    ligne("lance-pierre", nul, nul, 0, 0, nul, nul);
    ligne("antenne-lora", nul, nul, 1, 0, nul, nul);
    ligne("noeud-lora", nul, nul, 1, 0, 32.0, Utilite{2, 2, 2});
    ligne("smartphone-tout-en-un", nul, nul, 1, 0, nul, nul);
    ligne("pack-radio-operateur", nul, nul, 1, 0, nul, nul);
    ligne("ssd-programme", nul, nul, 1, 0, nul, nul);
    ligne("telephone-satellite", nul, nul, 1, 0, nul, nul);
    // The check every 12 months and the batteries every 60 are rows 168 and 169. Both recur, so
    // the interval is 12, the smaller, whatever their order in the table.
    ligne("balise-detresse", nul, nul, 2, 0, nul, nul);
    ligne("radio-cb", nul, nul, 0, 0, nul, nul);
    ligne("radio-amateur", nul, nul, 0, 0, nul, nul);
    ligne("recepteur-ondes-courtes", nul, nul, 1, 0, nul, nul);
    ligne("antenne-radio", nul, nul, 1, 0, nul, nul);
    ligne("megaphone", nul, nul, 1, 0, nul, nul);
    ligne("disque-sauvegarde", nul, nul, 1, 0, nul, nul);
    ligne("liseuse", nul, nul, 1, 0, nul, nul);
    ligne("routeur-local", nul, nul, 0, 0, nul, nul);
    ligne("miroir-signalisation", nul, nul, 0, 0, nul, nul);
    ligne("couteau-survie", nul, nul, 0, 0, nul, nul);
    ligne("machette", nul, nul, 0, 0, nul, nul);
    ligne("kit-survie", nul, nul, 1, 0, nul, nul);
    ligne("batons-marche", nul, nul, 0, 0, nul, nul);
    ligne("kit-peche", nul, nul, 0, 0, nul, nul);
    ligne("pierre-aiguiser", nul, nul, 0, 0, nul, nul);
    ligne("tronconneuse", nul, nul, 1, 0, nul, nul);
    ligne("visseuse", nul, nul, 1, 0, nul, nul);
    ligne("escabeau", nul, nul, 0, 0, nul, nul);
    ligne("echelle-simple", nul, nul, 0, 0, nul, nul);
    ligne("echelle-telescopique", nul, nul, 0, 0, nul, nul);
    ligne("sangles", nul, nul, 0, 0, nul, nul);
    ligne("kit-couture", nul, nul, 0, 0, nul, nul);
    ligne("outils-jardin", nul, nul, 0, 0, nul, nul);
    ligne("bacs-culture", nul, nul, 0, 0, nul, nul);
    ligne("mini-serre", nul, nul, 0, 0, nul, nul);
    ligne("composteur", nul, nul, 0, 0, nul, nul);
    ligne("arrosoir", nul, nul, 0, 0, nul, nul);
    ligne("brouette", nul, nul, 0, 0, nul, nul);
    ligne("ruche", nul, nul, 1, 0, nul, nul);
    // Takes gestures 179 to 181: a check each month, `vidange` at 12 and `controle_technique` at
    // 24. The shortest interval, 1, hides the other two, so code that needs those dates must go
    // through the gestures one by one. The weight is in grams like the rest, hence 1300000.0 for
    // 1300 kg.
    ligne("voiture", nul, nul, 3, 0, 1300000.0, Utilite{1, 0, 3});
    ligne("velo", nul, nul, 1, 0, nul, nul);
    ligne("remorque-velo", nul, nul, 0, 0, nul, nul);
    ligne("chariot-pliant", nul, nul, 0, 0, nul, nul);
    ligne("pompe-siphon", nul, nul, 0, 0, nul, nul);
    ligne("chaines-neige", nul, nul, 1, 0, nul, nul);
    ligne("trousse-animaux", nul, nul, 1, 0, nul, nul);
    ligne("poules", nul, nul, 0, 0, nul, nul);
    ligne("clapier", nul, nul, 0, 0, nul, nul);
    ligne("fut-etanche", nul, nul, 0, 0, nul, nul);
    ligne("caisse-etanche", nul, nul, 0, 0, nul, nul);
    ligne("caisse-metallique", nul, nul, 0, 0, nul, nul);
    ligne("caisse-rangement", nul, nul, 0, 0, nul, nul);
    ligne("etageres-reserves", nul, nul, 0, 0, nul, nul);
    ligne("cles-coupure", nul, nul, 0, 0, nul, nul);
    ligne("concentrateur-oxygene", nul, nul, 1, 0, nul, nul);
    ligne("appareil-ppc", nul, nul, 1, 0, nul, nul);
    ligne("lentilles-contact", nul, nul, 1, 0, nul, nul);
    ligne("creme-solaire", nul, nul, 1, 0, nul, nul);
    ligne("chapeau-soleil", nul, nul, 0, 0, nul, nul);
    ligne("lunettes-soleil", nul, nul, 0, 0, nul, nul);
    ligne("bouteille-isotherme", nul, 0.5, 0, 0, nul, nul);
    ligne("thermometre-frigo", nul, nul, 0, 0, nul, nul);
    ligne("stabilisateur-carburant", nul, nul, 1, 0, nul, nul);
    ligne("kit-crevaison", nul, nul, 1, 0, nul, nul);
    ligne("kit-reparation", nul, nul, 0, 0, nul, nul);
    ligne("lampe-stroboscopique", nul, nul, 1, 0, nul, nul);
    ligne("fusees-detresse", nul, nul, 1, 0, nul, nul);
    ligne("panneau-signalisation", nul, nul, 0, 0, nul, nul);
    ligne("sacs-zip-aluminium", nul, nul, 0, 0, nul, nul);
    ligne("bassine-pliable", nul, nul, 0, 0, nul, nul);
    ligne("barometre", nul, nul, 0, 0, nul, nul);
    // `piles` at 36 months is recurring upkeep and gives an interval of 36. `fusees-detresse`
    // above has the same 36 under `peremption`, which gives a keeping period and no interval: the
    // code, not the number, decides how it is used.
    ligne("montre-aiguilles", nul, nul, 1, 0, nul, nul);
    ligne("loupe-fresnel", nul, nul, 0, 0, nul, nul);
    // 0.0 kcal is a stated figure, so the kind can enter a calorie total and add nothing. With
    // `nul` it would look like food whose energy is unknown.
    ligne("cafe", 0.0, nul, 1, 0, nul, nul);
    ligne("the", 0.0, nul, 1, 0, nul, nul);
    ligne("chocolat", 550.0, nul, 1, 0, nul, nul);
    ligne("nouilles-instantanees", 380.0, nul, 1, 0, nul, nul);
    // Seven formats, rows 119 to 125, where `compresses` comes first and not the format that
    // shares the kind's name. The gesture is a 6-month check, so `sparadrap`, which states no
    // period, has no keeping period, while `antiseptique` has 36 months.
    ligne("pansements", nul, nul, 1, 7, 60.0, Utilite{3, 3, 3});
    ligne("lessive", nul, 1.5, 0, 0, nul, nul);
    ligne("liquide-vaisselle", nul, 0.5, 0, 0, nul, nul);
    ligne("sciure", nul, nul, 0, 0, nul, Utilite{1, 0, 0});
    ligne("alcool-bruler", nul, 1.0, 0, 0, nul, Utilite{2, 1, 1});
    // The last call takes gesture 199 and formats 126 and 127, so the cursors end at 364, 200 and
    // 128, exactly the three array sizes. A new kind at the end needs new rows at the end of the
    // arrays; one inserted higher up needs its rows at the matching place.
    ligne("carburant", nul, 1.0, 1, 2, 750.0, Utilite{2, 0, 3});
    // The final cursor values are not compared with the array sizes here, so leftover rows would
    // go unnoticed. After changing a count, check that the gesture counts still add up to 200 and
    // the format counts to 128, or to the new sizes.
    return t;
}();

}  // namespace

// Gives the sheets in the order of the `ligne` calls with their levels resolved: the level the
// sheet sets, else the kit lists' level, else 0 in all three. The span stays valid for the rest of
// the program, so callers may keep pointers to its sheets.
std::span<const FicheGenre> fiches() {
    // Built once, on the first call; the language makes concurrent first calls wait for that
    // single construction. Later calls just return the same array. The level lookup happens here
    // at run time and not in the constant above.
    static const auto completes = [] {
        // A working copy is needed because `feuilles` is constant. It duplicates the sheets but
        // not the gestures and formats, whose spans keep pointing at the shared arrays.
        auto t = feuilles.fiches;
        // The test on `niveaux[i]` asks whether a level is present, not whether it is above zero.
        // `arme-longue` thus keeps its stated zeros, `station` its 3, 0, 2, and
        // `cable-usb-c-usb-c`, which has none, is looked up by key in the kit lists and gets zeros
        // if it is on none.
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i].utilite = feuilles.niveaux[i] ? *feuilles.niveaux[i]
                                               : niveaux_des_kits(t[i].genre).value_or(Utilite{0, 0, 0});
        return t;
    }();
    // The array converts to a span that views it without owning it. This is sound because
    // `completes` is static; with a plain local the span would dangle as soon as the function
    // returned.
    return completes;
}

}  // namespace tarvik::objets::donnees
