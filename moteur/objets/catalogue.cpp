// The classification table and its lookups. Rows follow catalogue order;
// the phrases were written for this program from everyday French and
// English names of each object.
#include "moteur/objets/catalogue.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "moteur/commun/texte.h"
#include "moteur/objets/catalogue_donnees.h"

namespace tarvik::objets {

namespace {

// Answers questions about a kind of object from its key: its row, family, rank, shelf life,
// service interval, category and a set of yes/no traits. It also guesses the kind from a free-text
// name. The constant table classes feeds the class index, the phrase index and the memo tables,
// and donnees::fiches() feeds a further index; each is built on first use and only read
// afterwards. The lookups hand out pointers and views into this static data. Keys tie everything
// together: a kind must be spelt the same in the table, the fiches and the literal lists, or it
// silently gets the default answer.
constexpr auto nul = std::nullopt;

// The declared size has to grow with the rows: one row too many fails to compile, one too few
// leaves a value-initialised row at the end, which the indexes would take in. Row order is data as
// well, since rang_catalogue returns it and genre_du_nom settles ties with it, the later row
// winning. Moving a row can therefore change both sorting and guesses.
constexpr std::array<ClasseGenre, 364> classes = {{
    {"station", "energie", "sejour|cellier|garage", "station électrique|power station", 23, false},
    {"panneau-pliant", "energie", "cellier|garage", "panneau solaire pliable|folding solar|solix", 23, false},
    {"panneau-solaire", "energie", "exterieur", "panneau solaire|panneaux solaires|solar panel|photovoltaïque", 23, false},
    {"batterie-domestique", "energie", "garage|cave", "batterie domestique|batterie de maison|home battery|stockage solaire", 23, false},
    {"onduleur", "energie", "bureau|sejour", "onduleur|uninterruptible power supply", 23, false},
    {"inverseur-source", "energie", "garage|cave", "inverseur de source|inverseur normal secours|transfer switch", 23, false},
    {"groupe-electrogene", "energie", "garage|exterieur", "groupe électrogène|groupe electrogene|générateur|generator", 23, false},
    {"batterie-externe", "energie", "entree|bureau|chambre", "batterie externe|power bank|backup battery", 6, false},
    {"chargeur-telephone", "energie", "chambre|bureau|entree", "chargeur|charger", 6, false},
    {"adaptateur-usb", "energie", "chambre|bureau|entree", "adaptateur secteur usb|bloc secteur usb|usb wall adapter|usb mains adapter|usb plug", nul, false},
    {"adaptateur-usb-c", "energie", "chambre|bureau|entree", "adaptateur secteur usb-c|bloc secteur usb-c|usb-c wall adapter|usb-c mains adapter|usb-c plug", nul, false},
    {"cable-usb-c", "energie", "bureau|chambre", "câble|cable|câble usb vers usb-c|câble usb-a vers usb-c|usb to usb-c cable|usb-a to usb-c cable", nul, false},
    {"cable-usb-c-usb-c", "energie", "bureau|chambre", "câble usb-c vers usb-c|câble usb-c usb-c|cable usb-c usb-c|usb-c to usb-c cable", nul, false},
    {"cable-micro-usb", "energie", "bureau|chambre", "câble micro-usb|câble micro usb|micro-usb cable|micro usb cable", nul, false},
    {"chargeur-solaire", "energie", "entree|cellier", "chargeur solaire|solar charger", nul, false},
    {"chargeur-manivelle", "energie", "entree|cellier", "chargeur à manivelle|chargeur manivelle|hand crank charger|crank charger", nul, false},
    {"piles", "energie", "cellier|bureau|chambre|cuisine", "piles|batteries|battery", 23, true},
    {"piles-rechargeables", "energie", "cellier|bureau", "piles rechargeables|pile rechargeable|rechargeable batteries|rechargeable battery", 23, false},
    {"chargeur-piles", "energie", "bureau|cellier", "chargeur de piles|chargeur piles|battery charger", 23, false},
    {"convertisseur-12v", "energie", "garage", "convertisseur 12v|convertisseur 12 v|power inverter|car inverter", nul, false},
    {"multiprise", "energie", "sejour|bureau", "multiprise|bloc multiprise|power strip", nul, false},
    {"rallonge", "energie", "garage|atelier|cellier", "rallonge|enrouleur|extension cord|extension cable|cable reel|extension reel", nul, false},
    {"jerrican", "energie", "garage", "jerrican|jerrycan|bidon d'essence|fuel can", 33, false},
    {"lampe-frontale", "eclairage", "entree|chambre|chambre-enfant", "lampe frontale|frontale|headlamp|lampe|lamp", 6, false},
    {"lampe-torche", "eclairage", "entree|cuisine|chambre", "lampe de poche|lampe torche|flashlight|torch", 6, false},
    {"lanterne", "eclairage", "cellier|garage", "lanterne|lantern", 6, false},
    {"lanterne-solaire", "eclairage", "cellier|exterieur", "lanterne solaire|lampe solaire|solar lantern|solar lamp", nul, false},
    {"lampe-dynamo", "eclairage", "entree|cuisine", "lampe dynamo|lampe à dynamo|dynamo torch|crank flashlight|wind-up torch|hand-crank flashlight", 6, false},
    {"bougies", "eclairage", "cuisine|sejour", "bougie|chandelle|candle", 6, false},
    {"allumettes", "eclairage", "cuisine|cellier", "allumette|boîte d'allumettes|matches|matchbox|briquet et allumettes", 6, false},
    {"briquet-bic", "eclairage", "cuisine|entree", "briquet|lighter", 6, false},
    {"batons-lumineux", "eclairage", "entree|cellier", "bâton lumineux|bâtons lumineux|light stick|lightstick", nul, true},
    {"eau", "eau", "cellier|cuisine|cave", "eau|water|eau et gamelle|bottled water", 3, true},
    {"bidon-eau", "eau", "cellier|garage", "bidon d'eau|bidon|jerrican d'eau|water container|water jug|water carrier", nul, false},
    {"gourde", "eau", "cuisine|entree", "gourde|gourde souple|water bottle|poche à eau|hydration bladder|camelbak", 30, false},
    {"filtre-eau", "eau", "cuisine|cellier", "filtre à eau|filtre eau|water filter|water purifier", 30, false},
    {"pastilles-eau", "eau", "cellier|cuisine", "pastilles de purification|pastilles purifiantes|water purification tablets|purification tablets|pastilles de désinfection", 3, true},
    {"javel", "eau", "buanderie|salle-de-bain", "javel|eau de javel|chlore|bleach", 3, true},
    {"cuve-eau-pluie", "eau", "exterieur", "récupérateur d'eau de pluie|récupérateur d'eau|rain barrel|water butt", nul, false},
    {"garde-manger", "vivres", "cellier|cuisine", "garde-manger|réserve alimentaire|pantry", 24, false},
    {"conserves", "vivres", "cellier|cuisine|cave", "conserve|boîte de conserve|canned food|tinned food", 24, true},
    {"aliments-secs", "vivres", "cellier|cuisine", "riz|pâtes|légumineuses|semoule|couscous|rice|pasta", 24, true},
    {"lyophilises", "vivres", "cellier|cave", "lyophilisé|plat lyophilisé|freeze-dried|freeze dried", 24, true},
    {"rations-combat", "vivres", "cellier", "ration de combat|rations de combat|military ration|mre", nul, true},
    {"barres-rations", "vivres", "cellier|entree", "barre de rationnement|ration de survie|ration bar|food ration bar|rations en barres", 24, true},
    {"epicerie", "vivres", "cuisine|cellier", "huile|sucre|farine|miel|cooking oil|sugar|flour", 24, true},
    {"lait-longue-conservation", "vivres", "cellier|cuisine", "lait|lait uht|lait en poudre|uht milk|long-life milk|milk", 24, true},
    {"compotes", "vivres", "cellier|cuisine", "compote|applesauce|apple sauce", 4, true},
    {"fruits-secs", "vivres", "cellier|cuisine", "fruits secs|fruits séchés|abricots secs|dried fruit", 4, true},
    {"biscuits", "vivres", "cuisine|cellier", "biscuit|gâteaux secs|crackers|cookie", 4, true},
    {"barres-cereales", "vivres", "cuisine|cellier", "barre de céréales|barres de céréales|granola bar|energy bar|fruit bars|protein bars", 4, true},
    {"oleagineux", "vivres", "cellier|cuisine", "oléagineux|amandes|noix|nuts|almonds", 24, true},
    {"oeufs-poudre", "vivres", "cellier", "œufs en poudre|oeufs en poudre|powdered eggs|egg powder", nul, true},
    {"semences", "vivres", "cellier|cave", "semence|graines|seed", 25, true},
    {"ouvre-boite", "conservation", "cuisine", "ouvre-boîte|ouvre boîte|can opener|tin opener", 4, false},
    {"rechaud", "cuisine", "cellier|garage", "réchaud|rechaud|camping stove|camp stove", 30, false},
    {"cartouches-gaz", "cuisine", "cellier|garage", "cartouche de gaz|cartouches de gaz|gas canister|gas cartridge", 30, false},
    {"bouteille-gaz", "cuisine", "garage|exterieur", "bouteille de gaz|butane|propane|gas bottle|gas cylinder", nul, false},
    {"popote", "cuisine", "cellier|cuisine", "popote|gamelle|casserole|cooking pot|mess tin|mess kit", 30, false},
    {"couverts", "cuisine", "cuisine", "couverts|cuillère|fourchette|cutlery", 4, false},
    {"tablettes-combustibles", "cuisine", "cellier|garage", "tablettes combustibles|tablettes de combustible|solid fuel|hexamine|fuel tablets", 30, false},
    {"glaciere", "conservation", "cellier|garage", "glacière|glaciere|cooler|cool box", nul, false},
    {"bois-chauffage", "chauffage", "exterieur|garage", "bois de chauffage|bûche|granulés|firewood|pellets", nul, false},
    {"couverture-survie", "chaleur", "entree|cellier", "couverture de survie|couverture survie|space blanket|emergency blanket", 6, false},
    {"couvertures", "chaleur", "chambre", "couverture|couette|plaid|blanket", 6, false},
    {"sac-couchage", "chaleur", "chambre|grenier", "sac de couchage|sac couchage|sleeping bag", 26, false},
    {"vetements-chauds", "chaleur", "chambre|entree", "vêtements chauds|polaire|pull|warm clothes|fleece|bonnet|cagoule|balaclava|warm hat", 6, false},
    {"vetement-pluie", "chaleur", "entree", "vêtement de pluie|imperméable|rain jacket|raincoat|waterproof clothing|poncho", 28, false},
    {"chaussures-solides", "chaleur", "entree", "chaussures de marche|chaussures|hiking boots|walking boots", 28, false},
    {"gants-travail", "chaleur", "garage|atelier", "gants|gants de travail|work gloves|gloves", 28, false},
    {"chaufferettes", "chaleur", "entree|cellier", "chaufferette|chauffe-mains|hand warmer|handwarmer", nul, true},
    {"tente", "chaleur", "garage|grenier", "tente|tent", nul, false},
    {"bache", "chaleur", "garage|cellier", "bâche|bache|tarpaulin|tarp|bâche et tendeurs|tarp and guy lines|plastic sheeting", nul, false},
    {"ventilateur", "chaleur", "chambre|sejour", "ventilateur|brasseur d'air|fan", nul, false},
    {"pharmacie", "sante", "salle-de-bain|cuisine", "pharmacie|armoire à pharmacie|medicine cabinet|home pharmacy", 29, false},
    {"trousse-secours", "sante", "salle-de-bain|entree", "trousse de secours|trousse de premiers secours|first aid kit|first-aid kit", 29, true},
    {"medicaments", "sante", "salle-de-bain|cuisine", "médicament|medic|prescription|relievers", 5, true},
    {"comprimes-iode", "sante", "salle-de-bain", "comprimés d'iode|iodure de potassium|iodine tablets|potassium iodide", 14, true},
    {"thermometre", "sante", "salle-de-bain", "thermomètre|thermometer", 29, false},
    {"garrot", "sante", "salle-de-bain|entree", "garrot|tourniquet", 29, false},
    {"pansement-compressif", "sante", "salle-de-bain|entree", "pansement compressif|bandage compressif|israeli bandage|pressure bandage", 29, true},
    {"masques", "sante", "salle-de-bain|entree", "masque|masque ffp2|ffp2|n95 respirator|face mask|mask", 28, true},
    {"lunettes-rechange", "sante", "chambre", "lunettes|lunettes de rechange|spare glasses|glasses|prescription glasses|lunettes de vue", 7, false},
    {"defibrillateur", "sante", "entree", "défibrillateur|defibrillateur|defibrillator", nul, true},
    {"ciseaux-pince", "sante", "salle-de-bain", "ciseaux|pince à épiler|scissors|tweezers", 29, false},
    {"poche-froid", "sante", "salle-de-bain|cuisine", "poche de froid|poche froid|cold pack|ice pack", nul, true},
    {"masque-insufflation", "sante", "salle-de-bain", "masque d'insufflation|masque de bouche-à-bouche|pocket mask|cpr face shield", nul, false},
    {"pilulier", "sante", "salle-de-bain|cuisine", "pilulier|pill box|pill organizer|pill organiser", nul, false},
    {"pochette-isotherme", "sante", "cuisine", "pochette isotherme|pochette à insuline|insulin pouch|cooling pouch", nul, false},
    {"lecteur-glycemie", "sante", "salle-de-bain|cuisine", "lecteur de glycémie|glucomètre|glucometer|blood glucose", nul, true},
    {"appareils-auditifs", "sante", "chambre", "appareil auditif|appareils auditifs|prothèse auditive|hearing aid", nul, false},
    {"aides-marche", "sante", "entree|chambre", "canne|béquilles|fauteuil roulant|walking stick|crutches|wheelchair", nul, false},
    {"brumisateur", "sante", "salle-de-bain", "brumisateur|water mister|mist spray", nul, false},
    {"savon", "hygiene", "salle-de-bain", "savon|savonnette|soap|bar soap", 5, true},
    {"savon-liquide", "hygiene", "salle-de-bain|cuisine", "savon liquide|gel douche|liquid soap|hand wash|shower gel", nul, true},
    {"gel-hydroalcoolique", "hygiene", "entree|salle-de-bain", "gel hydroalcoolique|solution hydroalcoolique|hand sanitizer|hand sanitiser", 5, true},
    {"shampoing", "hygiene", "salle-de-bain", "shampoing|shampooing|shampoo", nul, true},
    {"dentifrice", "hygiene", "salle-de-bain", "dentifrice|toothpaste", nul, true},
    {"brosse-dents", "hygiene", "salle-de-bain", "brosse à dents|brosse a dents|toothbrush", nul, false},
    {"papier-toilette", "hygiene", "wc|cellier", "papier toilette|papier hygiénique|mouchoirs|toilet paper|toilet roll|tissues", 5, false},
    {"sacs-poubelle", "hygiene", "cuisine|cellier", "sac poubelle|sacs poubelle|bin bag|trash bag", 5, false},
    {"protections-periodiques", "hygiene", "salle-de-bain", "protections périodiques|serviettes hygiéniques|tampons|sanitary pads|menstrual cup|feminine supplies", 5, false},
    {"trousse-toilette", "hygiene", "salle-de-bain", "trousse de toilette|trousse toilette|wash bag|washbag", 5, false},
    {"seau-toilette", "hygiene", "wc|garage", "seau toilette|seau hygiénique|toilet bucket|camping toilet", nul, false},
    {"detecteur-fumee", "securite", "entree|chambre|sejour", "détecteur de fumée|detecteur de fumee|smoke detector|smoke alarm", 33, true},
    {"detecteur-co", "securite", "cuisine|chambre", "détecteur de monoxyde|détecteur de co|carbon monoxide detector|co detector|co alarm", 9, true},
    {"extincteur", "securite", "cuisine|entree|garage", "extincteur|fire extinguisher|extinguisher", 33, true},
    {"couverture-anti-feu", "securite", "cuisine", "couverture anti-feu|couverture antifeu|couverture ignifuge|fire blanket", nul, false},
    {"sacs", "securite", "entree|chambre", "sac d'évacuation|sac de secours|go bag|grab bag", 28, false},
    {"sac-a-dos", "securite", "entree|chambre|garage", "sac à dos|sac a dos|backpack|rucksack", 28, false},
    {"sifflet", "securite", "entree", "sifflet|whistle", 28, false},
    {"gilet-reflechissant", "securite", "entree|garage", "gilet réfléchissant|gilet jaune|reflective vest|hi-vis vest|high-visibility vest", 28, false},
    {"sacs-etanches", "securite", "entree", "sac étanche|sacs étanches|dry bag|waterproof bag|resealable", 28, false},
    {"tissu-signalement", "securite", "entree", "tissu de signalement|tissu de couleur vive|signal panel|signal cloth", 28, false},
    {"echelle-evacuation", "securite", "chambre", "échelle d'évacuation|échelle de secours|fire escape ladder|emergency ladder", nul, false},
    {"batardeau", "securite", "garage", "batardeau|barrière anti-inondation|flood barrier|flood gate", nul, false},
    {"sacs-sable", "securite", "garage", "sac de sable|sacs de sable|sandbag", nul, false},
    {"pompe-relevage", "securite", "cave", "pompe de relevage|pompe vide-cave|pompe d'évacuation|sump pump", nul, false},
    {"coffre-fort", "securite", "bureau|chambre", "coffre-fort|coffre fort|home safe|fireproof safe", nul, false},
    {"coffre-armes", "securite", "chambre|bureau", "", nul, false},
    {"radio", "information", "cuisine|sejour", "radio|poste radio|radio à piles|transistor", 34, false},
    {"talkie-walkie", "information", "entree|bureau", "talkie-walkie|talkie|walkie-talkie|two-way radio", 34, false},
    {"telephone-secours", "information", "entree|bureau", "téléphone de secours|téléphone portable de secours|backup phone|emergency phone|spare cell phone|spare mobile phone", nul, false},
    {"boussole", "information", "entree", "boussole|compass", 58, false},
    {"carte-papier", "information", "entree|bureau", "carte papier|carte routière|paper map|road map|carte de randonnée|topographic map|local map|printed local map|ordnance survey", 28, false},
    {"porte-cartes", "information", "entree", "porte-carte|pochette à carte|map case|map holder", nul, false},
    {"gps-randonnee", "information", "entree", "gps|gps de randonnée|gps randonnée|handheld gps", nul, false},
    {"jumelles", "information", "entree|sejour", "jumelles|longue-vue|binoculars", nul, false},
    {"carnet-crayon", "information", "bureau|entree", "carnet|crayon|stylo|notebook|pencil", 28, false},
    {"box-internet", "information", "sejour|bureau", "box internet|box adsl|internet box|broadband router", nul, false},
    {"ordinateur-portable", "information", "bureau", "ordinateur portable|pc portable|laptop|notebook computer", nul, false},
    {"ordinateur-fixe", "information", "bureau", "ordinateur|ordinateur fixe|desktop computer|computer", nul, false},
    {"couteau", "outils", "entree", "couteau|canif|knife|pocket knife|couteau multifonction|folding knife", 28, false},
    {"pince-multifonction", "outils", "entree|atelier", "pince multifonction|pince multi-outils|multitool|multi-tool", 28, false},
    {"ruban-adhesif", "outils", "atelier|garage", "ruban adhésif|chatterton|duct tape|tape", 28, false},
    {"cordelette", "outils", "atelier|garage", "cordelette|corde|ficelle|paracord|rope|cord", 28, false},
    {"corde-escalade", "outils", "garage", "corde d'escalade|corde dynamique|corde de rappel|climbing rope", nul, false},
    {"baudrier", "outils", "garage", "baudrier|harnais d'escalade|climbing harness|harness", nul, false},
    {"boite-a-outils", "outils", "atelier|garage", "boîte à outils|outils|toolbox|tools", 28, false},
    {"pelle", "outils", "garage|exterieur", "pelle|pelle pliante|shovel|spade", nul, false},
    {"pioche", "outils", "garage|exterieur", "pioche|pickaxe|pick axe", nul, false},
    {"hache", "outils", "garage|atelier", "hache|hatchet|axe", nul, false},
    {"merlin-coins", "outils", "garage|atelier", "merlin|coins à fendre|splitting maul|splitting wedge", nul, false},
    {"scie", "outils", "atelier|garage", "scie|scie à bois|saw|hacksaw", nul, false},
    {"scie-pliante", "outils", "atelier|garage", "scie pliante|scie de poche|folding saw|pocket saw", nul, false},
    {"pied-de-biche", "outils", "atelier|garage", "pied-de-biche|pied de biche|pry bar|wrecking bar", nul, false},
    {"kit-voiture", "outils", "garage", "kit de sécurité voiture|kit voiture|roadside emergency kit|car kit", 28, true},
    {"copies-papiers", "papiers", "bureau", "photocopie|copies of important documents|copies of documents|registration papers|veterinary records|emergency plan|emergency communication plan|phone numbers|liste papier", 7, false},
    {"argent-liquide", "papiers", "bureau|chambre", "argent liquide|espèces|billets|cash|pièces de monnaie|coins", 7, false},
    {"double-cles", "papiers", "entree|bureau", "double des clés|spare keys|spare house and car keys", 7, false},
    {"carte-identite", "papiers", "bureau", "carte d'identité|identity card|id card", nul, true},
    {"passeport", "papiers", "bureau", "passeport|passport", nul, true},
    {"permis-conduire", "papiers", "bureau", "permis de conduire|driving licence|driver's license", nul, true},
    {"permis-chasse", "papiers", "bureau", "permis de chasse|hunting licence|hunting license", nul, true},
    {"livret-famille", "papiers", "bureau", "livret de famille|family record book", nul, false},
    {"carnet-sante", "papiers", "bureau", "carnet de santé|carnet de vaccination|vaccination record|health record|immunization records", nul, false},
    {"justificatif-domicile", "papiers", "bureau", "", nul, true},
    {"jeux-livres", "bebes", "chambre-enfant|sejour", "jeux|jouets|livre|toys|book", 2, false},
    {"jeu-de-cartes", "bebes", "sejour", "jeu de cartes|cartes à jouer|playing cards|deck of cards|pack of cards", 28, false},
    {"doudou", "bebes", "chambre-enfant", "doudou|peluche|cuddly toy|teddy|stuffed animal|comfort item|soft toy|comforter", 28, false},
    {"lait-infantile", "bebes", "cuisine", "lait infantile|lait bébé|infant formula|baby formula", 4, true},
    {"petits-pots", "bebes", "cuisine", "petit pot|petits pots|baby food", 4, true},
    {"couches", "bebes", "chambre-enfant|salle-de-bain", "couche|nappy|nappies|diaper", 5, false},
    {"lingettes", "bebes", "chambre-enfant|salle-de-bain", "lingette|wipes|wet wipes|baby wipes|moist towelettes", nul, false},
    {"biberon", "bebes", "cuisine", "biberon|baby bottle|feeding bottle|bottles", nul, false},
    {"tetine", "bebes", "chambre-enfant", "tétine|tetine|dummy|pacifier", nul, false},
    {"porte-bebe", "bebes", "entree", "porte-bébé|porte bébé|baby carrier|baby sling", nul, false},
    {"nourriture-animaux", "animaux", "cellier|cuisine", "nourriture pour animaux|croquettes|pet food|dog food|cat food", 4, true},
    {"caisse-transport", "animaux", "garage|entree", "caisse de transport|panier de transport|cat carrier|dog crate|pet carrier|collar with id tag|collar or lead", 4, false},
    {"casier-vin", "cave", "cave", "", nul, true},
    {"caisse-vin", "cave", "cave", "", nul, true},
    {"chaudiere", "chauffage", "cave|cuisine|buanderie", "", 9, false},
    {"poele", "chauffage", "sejour", "", 9, false},
    {"tableau-electrique", "maison", "entree|garage", "", 19, false},
    {"compteur-electrique", "maison", "entree|garage", "", 19, false},
    {"gaz", "maison", "cuisine|cave", "", 19, false},
    {"vanne-eau", "maison", "cave|cuisine", "", 19, false},
    {"radiateur-electrique", "chauffage", "sejour|chambre", "", nul, false},
    {"pompe-a-chaleur", "chauffage", "exterieur", "", nul, false},
    {"ballon-eau-chaude", "maison", "buanderie|cave", "", nul, false},
    {"refrigerateur", "maison", "cuisine", "", nul, false},
    {"congelateur", "maison", "cuisine|cellier", "", nul, false},
    {"plaque-induction", "maison", "cuisine", "", nul, false},
    {"plaque-gaz", "maison", "cuisine", "", nul, false},
    {"four", "maison", "cuisine", "", nul, false},
    {"detecteur-chaleur", "securite", "cuisine|garage", "", nul, true},
    {"detecteur-gaz", "securite", "cuisine", "", nul, true},
    {"detecteur-fuite", "securite", "salle-de-bain|cuisine|buanderie", "", nul, false},
    {"eclairage-detection", "securite", "exterieur|entree", "", 32, false},
    {"serrure", "securite", "entree", "", 32, false},
    {"fixation-meubles", "securite", "sejour|chambre", "", nul, false},
    {"barre-appui", "securite", "salle-de-bain|wc", "", nul, false},
    {"clapet-anti-retour", "securite", "cave", "", nul, false},
    {"differentiel", "maison", "entree|garage", "", nul, false},
    {"parafoudre", "maison", "entree|garage", "", nul, false},
    {"borne-recharge", "energie", "garage|exterieur", "", nul, false},
    {"testeur-tension", "outils", "atelier", "", nul, false},
    {"chauffage-appoint", "chauffage", "sejour|garage", "", nul, false},
    {"cuve-fioul", "maison", "cave|garage", "", nul, false},
    {"cuve-gaz-aerienne", "maison", "exterieur", "", nul, false},
    {"cuve-gaz-enterree", "maison", "exterieur", "", nul, false},
    {"climatiseur", "chauffage", "sejour|chambre", "", nul, false},
    {"lave-linge", "maison", "buanderie", "", nul, false},
    {"seche-linge", "maison", "buanderie", "", nul, false},
    {"lave-vaisselle", "maison", "cuisine", "", nul, false},
    {"litiere", "animaux", "buanderie", "litière|litter", nul, false},
    {"niche", "animaux", "exterieur", "", nul, false},
    {"kit-solaire", "energie", "garage|exterieur", "kit solaire|kit photovoltaïque|solar kit|solar power kit", nul, false},
    {"batterie-12v", "energie", "garage|atelier", "batterie 12v|batterie de voiture|car battery|12v battery", nul, false},
    {"eolienne", "energie", "exterieur", "", nul, false},
    {"booster-batterie", "energie", "garage", "booster|câbles de démarrage|jump starter|jumper cables", nul, false},
    {"lampe-petrole", "eclairage", "cellier|sejour", "lampe à pétrole|lampe tempête|oil lamp|kerosene lamp|hurricane lamp", nul, false},
    {"petrole-lampant", "eclairage", "garage|cellier", "pétrole|pétrole lampant|kerosene|paraffin", nul, false},
    {"pierre-feu", "eclairage", "entree|cellier", "pierre à feu|ferrocérium|ferro rod|fire steel|ferro rod fire starter", nul, false},
    {"allume-feu", "eclairage", "cuisine|cellier", "allume-feu|allume feu|fire starter|firestarter", nul, false},
    {"briquet-tempete", "eclairage", "entree|cellier", "briquet tempête|briquet tempete|windproof lighter|storm lighter", nul, false},
    {"filtre-gravite", "eau", "cuisine|cellier", "filtre à gravité|filtre gravitaire|fontaine filtrante|gravity filter", nul, false},
    {"paille-filtrante", "eau", "entree|cellier", "paille filtrante|paille filtre|filter straw|water filter straw", nul, false},
    {"sterilisateur-uv", "eau", "cuisine|cellier", "", nul, false},
    {"citerne-souple", "eau", "cellier|garage", "", nul, false},
    {"poche-baignoire", "eau", "salle-de-bain", "", nul, false},
    {"pompe-manuelle", "eau", "garage|exterieur", "", nul, false},
    {"seaux-alimentaires", "conservation", "cellier|cave", "seau alimentaire|seaux alimentaires|food-grade bucket|food grade bucket", nul, false},
    {"moulin-cereales", "conservation", "cuisine|cellier", "", nul, false},
    {"sterilisateur-bocaux", "conservation", "cuisine|cellier", "stérilisateur|bocaux|canning jars|pressure canner", nul, false},
    {"deshydrateur", "conservation", "cuisine|cellier", "déshydrateur|food dehydrator|dehydrator", nul, false},
    {"machine-sous-vide", "conservation", "cuisine|cellier", "machine sous vide|machine sous-vide|vacuum sealer|vacuum packer", nul, false},
    {"cocotte-fonte", "cuisine", "cuisine", "cocotte|cocotte en fonte|dutch oven|cast iron pot", nul, false},
    {"marmite-norvegienne", "cuisine", "cuisine|cellier", "", nul, false},
    {"rechaud-bois", "cuisine", "garage|exterieur", "réchaud à bois|wood stove|wood-burning stove", nul, false},
    {"four-solaire", "cuisine", "exterieur|garage", "", nul, false},
    {"barbecue", "cuisine", "exterieur|garage", "barbecue|plancha|bbq|grill", nul, false},
    {"charbon-bois", "cuisine", "garage|cellier", "charbon de bois|charbon|briquettes de charbon|charcoal", nul, false},
    {"bouillotte", "chaleur", "chambre", "bouillotte|hot water bottle|hot-water bottle", nul, false},
    {"tapis-sol", "chaleur", "garage|grenier", "tapis de sol|matelas gonflable|sleeping mat|sleeping pad|camping mat", nul, false},
    {"sac-bivouac", "chaleur", "garage|grenier", "sac de bivouac|bivvy|bivy", nul, false},
    {"hamac", "chaleur", "garage|grenier", "hamac|hammock", nul, false},
    {"moustiquaire", "chaleur", "chambre", "moustiquaire|mosquito net", nul, false},
    {"trousse-trauma", "sante", "salle-de-bain|entree", "trousse trauma|trousse de traumatologie|trauma kit|ifak", nul, true},
    {"pansements-hemostatiques", "sante", "salle-de-bain", "", nul, true},
    {"attelle", "sante", "salle-de-bain", "attelle|splint", nul, false},
    {"sels-rehydratation", "sante", "salle-de-bain", "sels de réhydratation|soluté de réhydratation|oral rehydration salts|rehydration salts|oral rehydration", nul, true},
    {"complements-vitamines", "sante", "salle-de-bain|cuisine", "vitamines|complément alimentaire|vitamins|supplements", nul, true},
    {"oxymetre", "sante", "salle-de-bain", "oxymètre|oxymètre de pouls|pulse oximeter|oximeter", nul, false},
    {"tensiometre", "sante", "salle-de-bain", "tensiomètre|blood pressure monitor|blood pressure cuff|sphygmomanometer", nul, false},
    {"gants-nitrile", "sante", "salle-de-bain|cuisine", "gants nitrile|gants jetables|nitrile gloves|disposable gloves|gants en nitrile", nul, false},
    {"kit-dentaire", "sante", "salle-de-bain", "", nul, false},
    {"tire-tique", "sante", "salle-de-bain", "tire-tique|tire tique|tick remover|tick tweezers", nul, false},
    {"repulsif-insectes", "sante", "salle-de-bain|entree", "répulsif|anti-moustique|insect repellent|mosquito repellent", nul, true},
    {"manuel-secourisme", "sante", "salle-de-bain|bureau", "", nul, false},
    {"civiere", "sante", "garage", "", nul, false},
    {"sacs-hygieniques", "hygiene", "wc|cellier", "sacs hygiéniques|sac hygiénique|emergency toilet", nul, false},
    {"douche-solaire", "hygiene", "exterieur|garage", "douche solaire|douche de camping|solar shower|camping shower", nul, false},
    {"lessive-manuelle", "hygiene", "buanderie", "", nul, false},
    {"bottes-waders", "securite", "garage|entree", "bottes|waders|wellington boots|rubber boots", nul, false},
    {"gilet-sauvetage", "securite", "garage", "gilet de sauvetage|brassière de sauvetage|lifejacket|life vest", nul, false},
    {"embarcation-gonflable", "securite", "garage", "", nul, false},
    {"malle-securite", "securite", "garage|grenier", "", nul, false},
    {"coffre-enterre", "securite", "exterieur", "", nul, false},
    {"cachette", "securite", "autre", "", nul, false},
    {"tube-cache", "securite", "exterieur", "", nul, false},
    {"sac-faraday", "securite", "bureau", "", nul, false},
    {"masque-gaz", "securite", "entree|chambre", "", nul, false},
    {"combinaison-protection", "securite", "entree|garage", "", nul, false},
    {"lunettes-protection", "securite", "atelier|garage", "lunettes de protection|lunettes de sécurité|safety goggles|goggles", nul, false},
    {"protections-auditives", "securite", "atelier|garage", "", nul, false},
    {"bouchons-oreilles", "securite", "chambre", "bouchons d'oreille|bouchons anti-bruit|earplugs|ear plugs", nul, false},
    {"casque-protection", "securite", "atelier|garage", "casque|casque de chantier|helmet|hard hat", nul, false},
    {"dosimetre", "securite", "entree|bureau", "", nul, false},
    {"alarme-autonome", "securite", "entree", "", nul, false},
    {"alarme-mecanique", "securite", "entree", "", nul, false},
    {"camera-surveillance", "securite", "exterieur|entree", "caméra|caméra de surveillance|camera|security camera", nul, false},
    {"vision-nocturne", "securite", "bureau", "", nul, false},
    {"volets-barreaux", "securite", "exterieur", "", nul, false},
    {"cadenas", "securite", "garage", "cadenas|padlock", nul, false},
    {"chaines", "securite", "garage", "", nul, false},
    {"antivol", "securite", "garage", "", nul, false},
    {"boite-a-cle", "securite", "exterieur|entree", "", nul, false},
    {"arme-longue", "securite", "chambre|bureau|cave", "", nul, false},
    {"arme-poing", "securite", "chambre|bureau", "", nul, false},
    {"munitions", "securite", "chambre|bureau", "", nul, false},
    {"arc-arbalete", "securite", "chambre|bureau", "", nul, false},
    {"aerosol-defense", "securite", "entree", "", nul, true},
    {"lance-pierre", "securite", "entree", "", nul, false},
    {"antenne-lora", "information", "grenier|exterieur", "", nul, false},
    {"noeud-lora", "information", "entree|bureau|sejour", "lora|sensecap", nul, false},
    {"smartphone-tout-en-un", "information", "entree|bureau", "smartphone tarvik|all-in-one smartphone", nul, false},
    {"pack-radio-operateur", "information", "entree|bureau", "pack operator tarvik|tarvik operator pack|pack radio tarvik|pochette tarvik|tarvik radio pack", nul, false},
    {"ssd-programme", "information", "bureau", "ssd tarvik|tarvik ssd|tarvik sur ssd", nul, false},
    {"telephone-satellite", "information", "entree|bureau", "téléphone satellite|satellite phone|sat phone", nul, false},
    {"balise-detresse", "information", "entree", "", nul, true},
    {"radio-cb", "information", "garage", "radio cb|poste cb|cb radio|citizen band", nul, false},
    {"radio-amateur", "information", "bureau", "", nul, false},
    {"recepteur-ondes-courtes", "information", "bureau|sejour", "", nul, false},
    {"antenne-radio", "information", "grenier|exterieur", "", nul, false},
    {"megaphone", "information", "entree", "", nul, false},
    {"disque-sauvegarde", "information", "bureau", "disque dur externe|clé usb|external hard drive|usb stick|usb drive|encrypted usb drive|encrypted usb stick|clé usb chiffrée", nul, false},
    {"liseuse", "information", "chambre|sejour", "liseuse|e-reader|ereader|e-book reader", nul, false},
    {"routeur-local", "information", "bureau", "", nul, false},
    {"miroir-signalisation", "information", "entree", "miroir de signalisation|signal mirror", nul, false},
    {"couteau-survie", "outils", "entree", "", nul, false},
    {"machette", "outils", "garage", "", nul, false},
    {"kit-survie", "outils", "entree", "kit de survie|kit survie|trousse de survie|survival kit", nul, false},
    {"batons-marche", "outils", "entree|garage", "", nul, false},
    {"kit-peche", "outils", "garage", "kit de pêche|canne à pêche|fishing kit|fishing rod", nul, false},
    {"pierre-aiguiser", "outils", "atelier", "", nul, false},
    {"tronconneuse", "outils", "garage|atelier", "", nul, false},
    {"visseuse", "outils", "atelier", "visseuse|perceuse|drill|cordless drill", nul, false},
    {"escabeau", "outils", "garage", "escabeau|marchepied|stepladder|step stool", nul, false},
    {"echelle-simple", "outils", "garage", "échelle|échelle simple|échelle droite|ladder", nul, false},
    {"echelle-telescopique", "outils", "garage", "", nul, false},
    {"sangles", "outils", "garage", "sangle|tendeur|ratchet strap|strap|guy lines", nul, false},
    {"kit-couture", "outils", "chambre", "kit de couture|nécessaire de couture|sewing kit|needle and thread|épingles à nourrice|safety pins", nul, false},
    {"outils-jardin", "outils", "exterieur|garage", "", nul, false},
    {"bacs-culture", "outils", "exterieur", "", nul, false},
    {"mini-serre", "outils", "exterieur", "", nul, false},
    {"composteur", "outils", "exterieur", "", nul, false},
    {"arrosoir", "outils", "exterieur", "", nul, false},
    {"brouette", "outils", "exterieur|garage", "brouette|wheelbarrow", nul, false},
    {"ruche", "outils", "exterieur", "", nul, false},
    {"voiture", "outils", "garage|exterieur", "", nul, false},
    {"velo", "outils", "garage", "vélo|velo|vtt|bike|bicycle", nul, false},
    {"remorque-velo", "outils", "garage", "", nul, false},
    {"chariot-pliant", "outils", "garage", "", nul, false},
    {"pompe-siphon", "outils", "garage", "", nul, false},
    {"chaines-neige", "outils", "garage", "", nul, false},
    {"trousse-animaux", "animaux", "entree", "", nul, false},
    {"poules", "animaux", "exterieur", "", nul, false},
    {"clapier", "animaux", "exterieur", "", nul, false},
    {"fut-etanche", "maison", "cellier|garage", "", nul, false},
    {"caisse-etanche", "maison", "cellier|garage", "", nul, false},
    {"caisse-metallique", "maison", "cellier|garage", "", nul, false},
    {"caisse-rangement", "maison", "cellier|grenier", "", nul, false},
    {"etageres-reserves", "maison", "cellier|cave", "", nul, false},
    {"cles-coupure", "maison", "entree|garage", "turn off utilities|clé de coupure|clés de coupure", nul, false},
    {"concentrateur-oxygene", "sante", "chambre", "", nul, false},
    {"appareil-ppc", "sante", "chambre", "", nul, false},
    {"lentilles-contact", "sante", "salle-de-bain", "lentilles de contact|contact lenses|contact lens", nul, true},
    {"creme-solaire", "sante", "salle-de-bain", "crème solaire|écran solaire|sunscreen|sun cream", nul, true},
    {"chapeau-soleil", "sante", "entree", "chapeau|casquette|sun hat|hat", nul, false},
    {"lunettes-soleil", "sante", "entree", "lunettes de soleil|sunglasses", nul, false},
    {"bouteille-isotherme", "cuisine", "cuisine|entree", "bouteille isotherme|bouteille thermos|vacuum flask|flask", nul, false},
    {"thermometre-frigo", "conservation", "cuisine", "", nul, false},
    {"stabilisateur-carburant", "energie", "garage|atelier", "", nul, true},
    {"kit-crevaison", "outils", "garage", "", nul, true},
    {"kit-reparation", "outils", "atelier|garage", "kit de réparation|repair kit|colliers de serrage|collier de serrage|cable ties|zip ties", nul, false},
    {"lampe-stroboscopique", "securite", "garage|entree", "", nul, false},
    {"fusees-detresse", "securite", "garage", "", nul, true},
    {"panneau-signalisation", "securite", "garage", "", nul, false},
    {"sacs-zip-aluminium", "conservation", "cellier|cuisine", "", nul, false},
    {"bassine-pliable", "hygiene", "buanderie|garage", "", nul, false},
    {"barometre", "information", "sejour|entree", "", nul, false},
    {"montre-aiguilles", "information", "chambre", "montre à aiguilles|analog watch|analogue watch", nul, false},
    {"loupe-fresnel", "eclairage", "entree|cellier", "", nul, false},
    {"cafe", "vivres", "cuisine|cellier", "café|cafe|coffee|instant coffee", nul, true},
    {"the", "vivres", "cuisine|cellier", "thé|tisane|infusion|tea|herbal tea", nul, true},
    {"chocolat", "vivres", "cuisine|cellier", "chocolat|cacao|chocolate|cocoa", nul, true},
    {"nouilles-instantanees", "vivres", "cuisine|cellier", "nouilles|ramen|instant noodles|noodles", nul, true},
    {"pansements", "sante", "salle-de-bain", "pansement|compresse|sparadrap|bandage|plaster", 29, true},
    {"lessive", "hygiene", "buanderie", "lessive|détergent|laundry detergent|washing powder", nul, false},
    {"liquide-vaisselle", "hygiene", "cuisine", "liquide vaisselle|produit vaisselle|dish soap|washing-up liquid", nul, false},
    {"sciure", "hygiene", "wc|garage", "", 55, false},
    {"alcool-bruler", "cuisine", "cellier|garage", "alcool à brûler|alcool|methylated spirits|denatured alcohol", 30, false},
    {"carburant", "energie", "garage", "essence|gazole|gasoline|diesel|petrol", 46, true},
}};

// Compares whole keys, so a misspelt key in a list never matches and raises no error. The scan is
// linear; est_materiel and categorie_du_genre avoid repeating it through their memo tables, while
// the plain list predicates run it on every call.
bool parmi(std::string_view genre, std::initializer_list<std::string_view> liste) {
    for (auto g : liste)
        if (g == genre) return true;
    return false;
}

// True when the occurrence at `pos` of the lower-cased name begins a word:
// at the start, or after a character that is neither letter nor digit.
bool debut_de_mot(std::string_view texte, std::size_t pos) {
    // Guards the read of texte[pos - 1] below.
    if (pos == 0) return true;
    // Most names are plain ASCII: tested here without a call per byte.
    if (const auto avant = static_cast<unsigned char>(texte[pos - 1]); avant < 0x80)
        return !((avant >= '0' && avant <= '9') || (avant >= 'a' && avant <= 'z') || (avant >= 'A' && avant <= 'Z'));
    // Reached when the byte before pos is not ASCII, so it belongs to a longer character that has
    // to be decoded backwards as a whole. In "épicerie" the byte before "p" is the second byte of
    // "é"; taken alone it could not tell a letter from a sign such as a long dash.
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    // U8_PREV takes a signed index and moves it back to the start of the character it reads, so it
    // works on this copy of pos. The 0 passed to it is the limit it does not read before.
    auto i = static_cast<std::int32_t>(pos);
    UChar32 c = 0;
    U8_PREV(octets, 0, i, c);
    // U8_PREV makes c negative for ill-formed bytes, and those count as a word boundary. This also
    // happens when pos falls inside a character, with a lead byte cut off just before it; a phrase
    // in valid UTF-8 cannot begin with a continuation byte, so none matches at such a position.
    return c < 0 || !est_alphanumerique(static_cast<char32_t>(c));
}

// Only the start of the word is checked and the end stays open: "bougie" is found in "bougies",
// but "eau" is not found in "seau". An empty phrase is found at position 0 and so fits every name.
bool commence_un_mot(std::string_view texte, std::string_view phrase) {
    // Goes on after a rejected hit, because the first occurrence may sit inside a word and a later
    // one may begin a word. For "eau" in "seau d'eau", the hit at 1 follows "s" and fails, then
    // the hit at 7 follows the apostrophe and succeeds.
    for (std::size_t pos = texte.find(phrase); pos != std::string_view::npos; pos = texte.find(phrase, pos + 1))
        if (debut_de_mot(texte, pos)) return true;
    return false;
}

}  // namespace

// A view over the constant table itself, without a copy. It stays valid for the whole run and
// lists the rows in the order that rang_catalogue numbers.
std::span<const ClasseGenre> classes_genres() { return classes; }

namespace {

// The first entry of `table` for each kind: every object loaded looks its
// kind up several times.
template <class Entree, class Table>
std::unordered_map<std::string_view, const Entree*> index_des_genres(const Table& table) {
    // Keys and values both refer into the table: the views to the text of each genre, the pointers
    // to the entries. The entries must therefore outlive the index, which both callers keep in a
    // static variable.
    std::unordered_map<std::string_view, const Entree*> index;
    // try_emplace leaves an existing key alone, so the first entry wins on a repeated genre; plain
    // assignment would let the last one win. The loop variable has to be a reference, since the
    // address of a copy would dangle.
    for (const auto& e : table) index.try_emplace(e.genre, &e);
    return index;
}

// A missing kind is an ordinary answer here and comes back as nullptr, which callers have to test
// before use.
template <class Entree>
const Entree* chercher(const std::unordered_map<std::string_view, const Entree*>& index, std::string_view genre) {
    const auto it = index.find(genre);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace

// Returns a pointer into classes and not to a copy; rang_catalogue depends on that for its pointer
// subtraction. nullptr means the key has no row, as for "libre", which several predicates below
// accept all the same.
const ClasseGenre* classe_du_genre(std::string_view genre) {
    // Built on the first call, and only once even if several threads arrive together.
    static const auto index = index_des_genres<ClasseGenre>(classes);
    return chercher(index, genre);
}

// The rank is the offset of the row from the start of the table: "station" gives 0 and
// "panneau-pliant" gives 1. A key without a row gives classes.size(), 364, one past the last rank,
// which sorts unknown kinds after the known ones.
std::size_t rang_catalogue(std::string_view genre) {
    const auto* c = classe_du_genre(genre);
    return c ? static_cast<std::size_t>(c - classes.data()) : classes.size();
}

// True says only that a row exists. It does not promise a fiche, which entrees_catalogue checks
// for itself.
bool est_genre_catalogue(std::string_view genre) { return classe_du_genre(genre) != nullptr; }

// An unknown kind gives nullopt and not an empty family; est_achete relies on how that compares
// with a literal.
std::optional<std::string_view> famille_du_genre(std::string_view genre) {
    if (const auto* c = classe_du_genre(genre)) return c->famille;
    return std::nullopt;
}

// These texts are what geste_du_texte reads back and what indice_geste compares with, so changing
// one changes what both accept. They need not equal the enumerator: controle_technique is written
// with a hyphen.
std::string_view texte_du_geste(CodeGeste code) {
    // There is no default case, so a compiler with switch warnings enabled can point out an
    // enumerator added without a text.
    switch (code) {
        case CodeGeste::verifier: return "verifier";
        case CodeGeste::piles: return "piles";
        case CodeGeste::recharger: return "recharger";
        case CodeGeste::revision: return "revision";
        case CodeGeste::remplacer: return "remplacer";
        case CodeGeste::peremption: return "peremption";
        case CodeGeste::vidange: return "vidange";
        case CodeGeste::controle_technique: return "controle-technique";
    }
    // Reached when code holds a value outside the cases, which a cast can produce; the empty view
    // then stands for no text.
    return {};
}

// Inverts texte_du_geste by trying each code in turn, so there is no second list of texts to keep
// in step. Matching is exact, and an unknown text gives nullopt.
std::optional<CodeGeste> geste_du_texte(std::string_view texte) {
    // Counts on codes that start at zero and have controle_technique as the highest. A code placed
    // after it would get a text from the switch but would not be found here until this bound is
    // moved.
    for (auto code = std::uint8_t{0}; code <= static_cast<std::uint8_t>(CodeGeste::controle_technique); ++code)
        if (texte_du_geste(static_cast<CodeGeste>(code)) == texte) return static_cast<CodeGeste>(code);
    return std::nullopt;
}

// Works as classe_du_genre does, but over the entries of donnees::fiches(), which hold formats,
// gestures and default values. nullptr means the kind has no fiche, and each caller here tests for
// it before use.
const FicheGenre* fiche_du_genre(std::string_view genre) {
    // The index keeps the addresses of the fiches, so the data behind donnees::fiches() has to
    // stay in place for the rest of the run.
    static const auto index = index_des_genres<FicheGenre>(donnees::fiches());
    return chercher(index, genre);
}

namespace {

// The format of the kind keyed `format`, else its first; nullptr without formats.
const FormatGenre* format_choisi(const FicheGenre& fiche, std::string_view format) {
    // The pointer returned leads into the formats of the fiche, so it lasts no longer than they
    // do.
    for (const auto& f : fiche.formats)
        if (f.cle == format) return &f;
    // Order in the data carries meaning: the front format is the default for a key that matches
    // none. If a fiche has formats keyed a and b, asking for c yields a.
    return fiche.formats.empty() ? nullptr : &fiche.formats.front();
}

}  // namespace

// Resolves a requested key to one the fiche really has: a known key comes back unchanged, another
// one becomes the key of the first format. The empty string covers two cases, a kind without a
// fiche and a fiche without formats.
std::string format_du_catalogue(std::string_view genre, std::string_view format) {
    const auto* fiche = fiche_du_genre(genre);
    return fiche ? format_du_catalogue(*fiche, format) : std::string();
}

// Shares format_choisi with conservation_du_format, so the key given here and the values given
// there describe the same format. The caller gets its own copy of the key.
std::string format_du_catalogue(const FicheGenre& fiche, std::string_view format) {
    const auto* choisi = format_choisi(fiche, format);
    return choisi ? std::string(choisi->cle) : std::string();
}

// nullopt here means only that the kind has no fiche. With a fiche there is a result, whose months
// may still be absent.
std::optional<ConservationFormat> conservation_du_format(std::string_view genre, std::string_view format) {
    const auto* fiche = fiche_du_genre(genre);
    if (!fiche) return std::nullopt;
    return conservation_du_format(*fiche, format);
}

// Values come from the chosen format if there is one, otherwise from the fiche. The months then
// have a further fallback in the gestures of the fiche.
ConservationFormat conservation_du_format(const FicheGenre& fiche, std::string_view format) {
    // Starting values that survive only for a fiche without formats: its own kcal and weight, with
    // no months yet.
    ConservationFormat sortie{fiche.kcal, fiche.poids_g, std::nullopt};
    if (const auto* choisi = format_choisi(fiche, format)) {
        // Replaces all three fields together, so once a format is chosen the kcal and poids_g of
        // the fiche no longer count, whatever the format holds for them.
        sortie = {choisi->kcal, choisi->poids_g, choisi->conservation_mois};
    }
    // Tests whether months are present, not whether they are above zero, so a zero set by a format
    // would stay. If a format gives 24 and the peremption gesture says 12, the result is 24; a
    // format without months gets 12.
    if (!sortie.mois) {
        for (const auto& g : fiche.gestes)
            if (g.geste == CodeGeste::peremption) {
                sortie.mois = g.mois;
                // The first peremption gesture decides; without this exit a later one would
                // overwrite it.
                break;
            }
    }
    return sortie;
}

// nullopt has two sources that the caller cannot tell apart: a kind without a fiche, and a fiche
// whose gestures are all of the two sorts left out below.
std::optional<std::uint16_t> intervalle_du_genre(std::string_view genre) {
    const auto* fiche = fiche_du_genre(genre);
    if (!fiche) return std::nullopt;
    return intervalle_du_genre(*fiche);
}

// Finds the smallest month count among the gestures other than remplacer and peremption. With
// verifier at 6, revision at 12 and remplacer at 120 the answer is 6; with remplacer at 3 it would
// still be 6, because replacement and expiry do not enter the comparison.
std::optional<std::uint16_t> intervalle_du_genre(const FicheGenre& fiche) {
    // Starts empty, so the first eligible gesture is taken whatever its value. The emptiness test
    // comes before the dereference in the condition, and that order has to stay.
    std::optional<std::uint16_t> plus_court;
    for (const auto& g : fiche.gestes)
        if (g.geste != CodeGeste::remplacer && g.geste != CodeGeste::peremption && (!plus_court || g.mois < *plus_court))
            plus_court = g.mois;
    return plus_court;
}

// Gives the position of a gesture in the span passed in, so the index has a meaning only for that
// span in the same order. Of two gestures with the same code, the first is returned. The name
// "peremption" gives nullopt even when the span holds such a gesture, so expiry cannot be reached
// through this lookup.
std::optional<std::size_t> indice_geste(std::string_view nom, std::span<const Geste> gestes) {
    for (std::size_t i = 0; i < gestes.size(); ++i)
        if (gestes[i].geste != CodeGeste::peremption && texte_du_geste(gestes[i].geste) == nom) return i;
    return std::nullopt;
}

// The keys cut across families: jerrican is in energie, javel in eau, cafe in vivres. "libre" has
// no row and yet answers true. calculer_est_materiel uses this answer to turn away kinds that the
// perishable flag lets through, such as bois-chauffage, whose flag is false.
bool est_vrac(std::string_view genre) {
    return parmi(genre, {"libre", "cafe", "javel", "epicerie", "jerrican", "bidon-eau", "cuve-fioul", "charbon-bois",
                         "aliments-secs", "bouteille-gaz", "cuve-eau-pluie", "citerne-souple", "cartouches-gaz",
                         "bois-chauffage", "petrole-lampant", "cuve-gaz-aerienne", "cuve-gaz-enterree",
                         "nourriture-animaux", "lait-longue-conservation"});
}

// Two exclusions apply, the keys listed here and the whole papiers family. Other keys count as
// bought, unknown ones included.
bool est_achete(std::string_view genre) {
    // These kinds belong to maison and securite, families whose other rows do count as bought, so
    // a test on the family could not exclude them.
    if (parmi(genre, {"gaz", "cachette", "vanne-eau", "tableau-electrique", "compteur-electrique"})) return false;
    // An unknown kind yields an empty optional, which differs from any text, so the comparison is
    // true: "libre" counts as bought, while "passeport" does not.
    return famille_du_genre(genre) != "papiers";
}

// Each key listed here is also in est_vrac, so calculer_est_materiel has to ask about tanks before
// it asks about bulk.
bool est_cuve(std::string_view genre) {
    return parmi(genre, {"cuve-fioul", "cuve-gaz-aerienne", "cuve-gaz-enterree", "cuve-eau-pluie", "citerne-souple"});
}

// The exact opposite of est_cuve, also for unknown keys: a new kind of tank answers true here
// until its key is added to est_cuve.
bool est_pese(std::string_view genre) { return !est_cuve(genre); }

// Acts as a veto: calculer_est_materiel returns false for these keys before it looks at the fiche,
// so a remplacer or piles gesture cannot bring them back. The list matters above all for rows
// whose perishable flag is false, such as doudou or sifflet, which would otherwise pass as
// equipment.
bool jamais_sous_garantie(std::string_view genre) {
    return parmi(genre,
                 {"garde-manger", "sacs-zip-aluminium", "tablettes-combustibles", "alcool-bruler", "gants-nitrile",
                  "papier-toilette", "sacs-poubelle", "protections-periodiques", "sacs-hygieniques", "lessive",
                  "liquide-vaisselle", "sciure", "bougies", "allumettes", "briquet-bic", "allume-feu", "sacs-sable",
                  "bouchons-oreilles", "carnet-crayon", "ruban-adhesif", "couches", "lingettes", "litiere", "poules",
                  "biberon", "tetine", "couverture-survie", "couvertures", "vetements-chauds", "vetement-pluie",
                  "gants-travail", "bouillotte", "moustiquaire", "bache", "seaux-alimentaires", "ouvre-boite",
                  "couverts", "pierre-feu", "loupe-fresnel", "doudou", "jeux-livres", "jeu-de-cartes", "brosse-dents",
                  "trousse-toilette", "bassine-pliable", "carte-papier", "porte-cartes", "miroir-signalisation",
                  "cordelette", "sangles", "kit-couture", "kit-reparation", "pierre-aiguiser", "arrosoir",
                  "bacs-culture", "ciseaux-pince", "tire-tique", "kit-dentaire", "pilulier", "chapeau-soleil",
                  "manuel-secourisme", "masque-insufflation", "attelle", "sifflet", "tissu-signalement",
                  "gilet-reflechissant", "sacs-etanches", "panneau-signalisation", "combinaison-protection",
                  "fixation-meubles", "munitions", "cles-coupure"});
}

namespace {

// Answers that depend on the kind alone, worked out once for each kind of the
// catalogue: every object loaded asks them. Other kinds are worked out on
// each call.
template <class Calcul>
auto memoriser_par_genre(Calcul calcul) {
    // The value type is whatever calcul returns for a key, so one template serves both the bool
    // answer and the optional category. The map's keys point into classes, which outlives the
    // static maps.
    std::unordered_map<std::string_view, decltype(calcul(std::string_view()))> memoire;
    // Calls calcul for every row in one go, so the first question pays for the whole catalogue.
    // calcul must not call the memoised function it serves, since that would re-enter a static
    // initialisation in progress, which is undefined behaviour.
    for (const auto& c : classes) memoire.try_emplace(c.genre, calcul(c.genre));
    return memoire;
}

// The arguments belong together: calcul has to be the function that filled memoire, or known and
// unknown kinds would follow different rules.
template <class Memoire, class Calcul>
auto rappeler(const Memoire& memoire, std::string_view genre, Calcul calcul) {
    const auto it = memoire.find(genre);
    // An answer worked out for an unknown kind is not stored, so the shared map stays as it was
    // built and does not grow with free-form keys.
    return it == memoire.end() ? calcul(genre) : it->second;
}

// The order of the tests is the rule: exclusions first, then two grounds that override the last
// line, then the general case. passeport drops out as papiers, caisse-vin through the family cave
// and sifflet through jamais_sous_garantie; boussole passes, being neither perishable nor bulk.
bool calculer_est_materiel(std::string_view genre) {
    // Has to come first: "libre" has no row, so the test on classe below would reject it.
    if (genre == "libre") return true;
    const auto* classe = classe_du_genre(genre);
    // classe is tested before anything reads through it. "cave" is compared with the family of the
    // row, so conserves, a vivres row that merely has the same word in its third column, is not
    // affected.
    if (!classe || jamais_sous_garantie(genre) || classe->famille == "cave" || !est_achete(genre)) return false;
    // A remplacer or piles gesture makes the kind equipment even if its row is perishable;
    // detecteur-fumee, flagged perishable, passes this way if its fiche has either gesture.
    // Without a fiche the decision falls to the tests below.
    if (const auto* fiche = fiche_du_genre(genre))
        for (const auto& g : fiche->gestes)
            if (g.geste == CodeGeste::remplacer || g.geste == CodeGeste::piles) return true;
    // Must come before the last line, because est_vrac lists the tanks too and would turn
    // cuve-fioul away.
    if (est_cuve(genre)) return true;
    // For kinds that get this far, either property is enough to refuse: conserves fails on the
    // perishable flag, jerrican on est_vrac.
    return !classe->perissable && !est_vrac(genre);
}

}  // namespace

// For a known kind the answer is a single hash lookup. For others the full rule runs on each call,
// and it comes down to true for "libre" and false for the rest.
bool est_materiel(std::string_view genre) {
    // The first call also builds the class and fiche indexes if nothing has asked for them yet,
    // because the rule goes through both.
    static const auto memoire = memoriser_par_genre(calculer_est_materiel);
    return rappeler(memoire, genre, calculer_est_materiel);
}

// Membership is stated key by key and is not derived from the family or from words in the key:
// jerrican, of family energie, and tableau-electrique are not listed and answer false. A new row
// in the table counts as not electric until its key is added here.
bool est_electrique(std::string_view genre) {
    return parmi(
        genre,
        {"libre", "station", "panneau-pliant", "panneau-solaire", "batterie-domestique", "onduleur", "inverseur-source",
         "groupe-electrogene", "batterie-externe", "chargeur-telephone", "adaptateur-usb", "adaptateur-usb-c",
         "chargeur-solaire", "chargeur-manivelle", "chargeur-piles", "convertisseur-12v", "multiprise", "rallonge",
         "batterie-12v", "booster-batterie", "borne-recharge", "eolienne", "kit-solaire", "lampe-frontale",
         "lampe-torche", "lanterne", "lanterne-solaire", "lampe-dynamo", "sterilisateur-uv", "ventilateur",
         "concentrateur-oxygene", "appareil-ppc", "camera-surveillance", "eclairage-detection", "alarme-autonome",
         "lampe-stroboscopique", "vision-nocturne", "pompe-relevage", "ordinateur-portable", "ordinateur-fixe",
         "telephone-secours", "telephone-satellite", "smartphone-tout-en-un", "pack-radio-operateur", "noeud-lora",
         "gps-randonnee", "box-internet", "routeur-local", "radio", "recepteur-ondes-courtes", "radio-cb",
         "radio-amateur", "talkie-walkie", "megaphone", "liseuse", "visseuse", "tronconneuse", "sterilisateur-bocaux",
         "machine-sous-vide", "deshydrateur", "refrigerateur", "congelateur", "four", "plaque-induction", "lave-linge",
         "lave-vaisselle", "seche-linge", "ballon-eau-chaude", "radiateur-electrique", "climatiseur",
         "pompe-a-chaleur", "chaudiere"});
}

// A narrower question than est_electrique, which also lists this key: multiprise is electric but
// answers false here.
bool est_rallonge(std::string_view genre) { return genre == "rallonge"; }

// entrees_catalogue does not carry this answer, so code that needs it has to ask by key. sac-a-dos
// is listed, while sacs, a separate kind, is not; "libre" counts as a container.
bool est_contenant(std::string_view genre) {
    return parmi(genre, {"libre", "cachette", "sac-a-dos", "tube-cache", "coffre-fort", "fut-etanche", "coffre-armes",
                         "porte-cartes", "sacs-etanches", "malle-securite", "coffre-enterre", "caisse-etanche",
                         "boite-a-outils", "caisse-rangement", "caisse-metallique", "etageres-reserves"});
}

// Joins each row with its fiche and with answers that depend on the kind alone. The vector belongs
// to the caller, but its entries point into static data and hold no copy of the row or the fiche.
std::vector<EntreeCatalogue> entrees_catalogue() {
    std::vector<EntreeCatalogue> sortie;
    // An upper bound, since rows without a fiche are skipped.
    sortie.reserve(classes.size());
    // Has to be a reference: the address of c is stored in the entry and must lead into the table,
    // not to a loop copy.
    for (const auto& c : classes) {
        const auto* fiche = fiche_du_genre(c.genre);
        // A kind without a fiche is left out entirely. Positions in the result can therefore fall
        // behind rang_catalogue, and one must not be used in place of the other.
        if (!fiche) continue;
        // Filled by position, and the six answers are all bool, so two swapped ones would still
        // compile. The order is bulk, equipment, bought, electric, rallonge, weighed, and it has
        // to follow the declaration of EntreeCatalogue.
        sortie.push_back({&c, fiche, est_vrac(c.genre), est_materiel(c.genre), est_achete(c.genre),
                          est_electrique(c.genre), est_rallonge(c.genre), est_pese(c.genre)});
    }
    return sortie;
}

namespace {

// A category is not a family: bougies, of family eclairage, lands in energie, and brosse-dents, of
// family hygiene, gets none. Named keys are tried first, and the vivres family with the perishable
// flag serves as the fallback. The views returned are literals, so the memo table can keep them.
std::optional<std::string_view> calculer_categorie(std::string_view genre) {
    // Covers the kind eau alone. Another kind of family eau goes on to the tests below: gourde
    // ends with no category.
    if (genre == "eau") return "eau";
    // Stocks that burn or give power are gathered here from several families: piles from energie,
    // bois-chauffage from chauffage, petrole-lampant from eclairage.
    if (parmi(genre, {"piles", "bougies", "carburant", "charbon-bois", "bouteille-gaz", "alcool-bruler", "cartouches-gaz",
                      "bois-chauffage", "petrole-lampant", "batons-lumineux", "tablettes-combustibles"}))
        return "energie";
    // Here too the list decides and not the family: couches belongs to bebes, javel and
    // pastilles-eau to eau, and all three become hygiene.
    if (parmi(genre, {"savon", "javel", "sciure", "couches", "lessive", "shampoing", "lingettes", "dentifrice",
                      "savon-liquide", "sacs-poubelle", "pastilles-eau", "papier-toilette", "sacs-hygieniques",
                      "liquide-vaisselle", "protections-periodiques"}))
        return "hygiene";
    // Narrower than the family sante, whose other rows, such as thermometre, end with no category.
    if (parmi(genre, {"medicaments", "comprimes-iode", "sels-rehydratation", "complements-vitamines"})) return "medicaments";
    // These rows are perishable but belong to bebes and animaux, so the vivres rule at the end
    // would miss them.
    if (parmi(genre, {"petits-pots", "lait-infantile", "nourriture-animaux"})) return "nourriture";
    // semences is a perishable row of vivres, so without this early exit the rule below would
    // class seeds as food.
    if (genre == "semences") return std::nullopt;
    const auto* c = classe_du_genre(genre);
    // Both conditions are needed: garde-manger is in vivres but not perishable and stays without a
    // category, while conserves meets both. Testing c first covers kinds without a row.
    if (c && c->famille == "vivres" && c->perissable) return "nourriture";
    return std::nullopt;
}

}  // namespace

// A remembered nullopt is a full answer: rappeler tests whether the key is in the map and not
// whether its value is set, so known kinds without a category are not worked out again.
std::optional<std::string_view> categorie_du_genre(std::string_view genre) {
    static const auto memoire = memoriser_par_genre(calculer_categorie);
    return rappeler(memoire, genre, calculer_categorie);
}

namespace {

// Every name phrase of the catalogue once, in the order the guess weighs
// them, grouped by their first two bytes: a name is matched against the
// phrases that can start at each of its word starts, not against all.
// The two bytes make the key as one number, hashed for nothing.
struct PhraseGenre {
    // A piece of the mots text of the row, without its bars; no characters are copied.
    std::string_view texte;
    std::string_view genre;
    // Counts phrases and not rows: station has two phrases, ranked 0 and 1, so panneau-pliant
    // begins at 2 and, with its three, panneau-solaire begins at 5.
    std::size_t rang;  // order in the catalogue
};
struct IndexPhrases {
    // Inside one group the phrases stand in rank order, but a name collects hits from several
    // groups, hence the sort in genre_du_nom.
    std::unordered_map<std::uint16_t, std::vector<PhraseGenre>> par_debut;
    // Such phrases have no two-byte key, so genre_du_nom tries each of them on every name through
    // commence_un_mot.
    std::vector<PhraseGenre> courtes;  // under two bytes: searched in full
};

// Reads texte[pos + 1], so both callers first make sure that two bytes are left.
std::uint16_t deux_octets(std::string_view texte, std::size_t pos) {
    // The first byte goes into the high half: "ea" is 0x65 and 0x61 and gives 0x6561. The casts
    // matter for accented text, where a signed char would be negative and its sign bits would
    // overwrite the high half. "é" gives 0xC3A9, so the phrases beginning with that letter share
    // one group.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(texte[pos]) << 8 | static_cast<unsigned char>(texte[pos + 1]));
}

// Hands out one shared index, built at the first guess and constant afterwards, so the pointers
// that genre_du_nom collects into it stay valid.
const IndexPhrases& index_phrases() {
    static const IndexPhrases index = [] {
        IndexPhrases x;
        // Runs on from row to row without a reset, which makes ranks unique and comparable between
        // kinds.
        std::size_t rang = 0;
        for (const auto& c : classes) {
            std::string_view reste = c.mots;
            // Cuts one phrase off the front per round. For "bougie|chandelle|candle" the first bar
            // is at 6: "bougie" is stored and "chandelle|candle" remains. The last round finds no
            // bar, stores "candle" and leaves nothing. An empty mots skips the loop.
            while (!reste.empty()) {
                const std::size_t barre = reste.find('|');
                // Without a bar, barre is npos and substr takes all that remains. Phrases are
                // stored as written, so the table must hold them in the form that minuscules
                // gives, or the byte comparison in genre_du_nom cannot match.
                const PhraseGenre p{reste.substr(0, barre), c.genre, rang++};
                // npos needs its own branch: npos + 1 wraps to 0, so the same last phrase would be
                // cut off again without end.
                reste = barre == std::string_view::npos ? std::string_view() : reste.substr(barre + 1);
                // deux_octets would read past the end of a phrase this short. An empty phrase, as
                // two adjacent bars would make, would land here as well and match every name, so
                // the table must not contain one.
                if (p.texte.size() < 2) x.courtes.push_back(p);
                else x.par_debut[deux_octets(p.texte, 0)].push_back(p);
            }
        }
        return x;
    }();
    return index;
}

}  // namespace

// For callers that want to own the key; the guess itself is made by genre_du_nom, whose view is
// copied into a string here.
std::optional<std::string> genre_depuis_nom(std::string_view nom, bool est_eau) {
    const auto genre = genre_du_nom(nom, est_eau);
    return genre ? std::optional<std::string>(*genre) : std::nullopt;
}

// Collects every phrase that starts a word of the name, then keeps one. "Lampe solaire" matches,
// among others, "lampe" of lampe-frontale with 5 characters and "lampe solaire" of
// lanterne-solaire with 13, so the longer one wins and the answer is lanterne-solaire. nullopt
// means no phrase matched.
std::optional<std::string_view> genre_du_nom(std::string_view nom, bool est_eau) {
    // The caller's flag outranks the name, which is then not read at all.
    if (est_eau) return "eau";
    const std::string texte = minuscules(nom);
    const auto& index = index_phrases();

    // The phrases found at a word start, in catalogue order.
    std::vector<const PhraseGenre*> trouvees;
    for (const auto& p : index.courtes)
        if (commence_un_mot(texte, p.texte)) trouvees.push_back(&p);
    // Written as pos + 2 <= size so that an empty or one-byte name ends the loop at once; size - 2
    // would wrap around for those. The bound also keeps both bytes read by deux_octets inside the
    // name.
    for (std::size_t pos = 0; pos + 2 <= texte.size(); ++pos) {
        // Drops positions inside words before the hash lookup: in "bateau" the "eau" at 3 follows
        // a letter and is passed over.
        if (!debut_de_mot(texte, pos)) continue;
        // The two bytes only narrow the choice; each phrase of the group is then compared in full.
        // The match may end in the middle of a word, which lets a singular phrase find a plural.
        const auto groupe = index.par_debut.find(deux_octets(texte, pos));
        if (groupe == index.par_debut.end()) continue;
        for (const auto& p : groupe->second)
            if (std::string_view(texte).substr(pos).starts_with(p.texte)) trouvees.push_back(&p);
    }
    // Hits arrive by their position in the name. Sorting by rank makes the choice below
    // independent of the word order, so "pelle et tente" and "tente et pelle" give the same kind.
    std::sort(trouvees.begin(), trouvees.end(), [](const auto* x, const auto* y) { return x->rang < y->rang; });
    // A phrase found at two word starts, such as "eau" in "eau et eau", is listed twice. unique
    // removes only neighbours that are equal, so it has to follow the sort.
    trouvees.erase(std::unique(trouvees.begin(), trouvees.end()), trouvees.end());

    struct Candidat {
        std::string_view genre;
        // False only for the kind piles, since a word such as "batteries" can tell what another
        // object runs on.
        bool pas_piles;
        // Taken from nombre_caracteres and not from the byte size, in which "é" alone would weigh
        // two.
        std::size_t longueur;
    };
    std::optional<Candidat> garde;
    // "Lampe et batteries" finds "batteries", 9 long, and "lampe", 5 long, yet lampe-frontale wins
    // because piles gives way to other kinds. "Tente et pelle" finds two phrases 5 long; pelle has
    // the later rank, and the >= lets it replace tente, where a plain > would keep the earlier
    // row.
    for (const auto* p : trouvees) {
        const Candidat nouveau{p->genre, p->genre != "piles", nombre_caracteres(p->texte)};
        // Batteries rank last; otherwise the longer phrase, the later one on a tie.
        if (!garde || (nouveau.pas_piles && !garde->pas_piles) ||
            (nouveau.pas_piles == garde->pas_piles && nouveau.longueur >= garde->longueur))
            garde = nouveau;
    }
    if (!garde) return std::nullopt;
    // The view leads to the key in the table and not into the local string texte, so it stays
    // valid after the return.
    return garde->genre;
}

}  // namespace tarvik::objets
