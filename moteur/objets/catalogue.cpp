// The classification table and its lookups. Rows follow catalogue order;
// the phrases were written for this program from everyday French and
// English names of each object.
#include "moteur/objets/catalogue.h"

#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "moteur/commun/texte.h"
#include "moteur/objets/catalogue_donnees.h"

namespace tarvik::objets {

namespace {

constexpr std::array<ClasseGenre, 364> classes = {{
    {"station", "energie", "station électrique|power station", false},
    {"panneau-pliant", "energie", "panneau solaire pliable|folding solar|solix", false},
    {"panneau-solaire", "energie", "panneau solaire|panneaux solaires|solar panel|photovoltaïque", false},
    {"batterie-domestique", "energie", "batterie domestique|batterie de maison|home battery|stockage solaire", false},
    {"onduleur", "energie", "onduleur|uninterruptible power supply", false},
    {"inverseur-source", "energie", "inverseur de source|inverseur normal secours|transfer switch", false},
    {"groupe-electrogene", "energie", "groupe électrogène|groupe electrogene|générateur|generator", false},
    {"batterie-externe", "energie", "batterie externe|power bank|backup battery", false},
    {"chargeur-telephone", "energie", "chargeur|charger", false},
    {"adaptateur-usb", "energie", "adaptateur secteur usb|bloc secteur usb|usb wall adapter|usb mains adapter|usb plug", false},
    {"adaptateur-usb-c", "energie", "adaptateur secteur usb-c|bloc secteur usb-c|usb-c wall adapter|usb-c mains adapter|usb-c plug", false},
    {"cable-usb-c", "energie", "câble|cable|câble usb vers usb-c|câble usb-a vers usb-c|usb to usb-c cable|usb-a to usb-c cable", false},
    {"cable-usb-c-usb-c", "energie", "câble usb-c vers usb-c|câble usb-c usb-c|cable usb-c usb-c|usb-c to usb-c cable", false},
    {"cable-micro-usb", "energie", "câble micro-usb|câble micro usb|micro-usb cable|micro usb cable", false},
    {"chargeur-solaire", "energie", "chargeur solaire|solar charger", false},
    {"chargeur-manivelle", "energie", "chargeur à manivelle|chargeur manivelle|hand crank charger|crank charger", false},
    {"piles", "energie", "piles|batteries|battery", true},
    {"piles-rechargeables", "energie", "piles rechargeables|pile rechargeable|rechargeable batteries|rechargeable battery", false},
    {"chargeur-piles", "energie", "chargeur de piles|chargeur piles|battery charger", false},
    {"convertisseur-12v", "energie", "convertisseur 12v|convertisseur 12 v|power inverter|car inverter", false},
    {"multiprise", "energie", "multiprise|bloc multiprise|power strip", false},
    {"rallonge", "energie", "rallonge|enrouleur|extension cord|extension cable|cable reel|extension reel", false},
    {"jerrican", "energie", "jerrican|jerrycan|bidon d'essence|fuel can", false},
    {"lampe-frontale", "eclairage", "lampe frontale|frontale|headlamp|lampe|lamp", false},
    {"lampe-torche", "eclairage", "lampe de poche|lampe torche|flashlight|torch", false},
    {"lanterne", "eclairage", "lanterne|lantern", false},
    {"lanterne-solaire", "eclairage", "lanterne solaire|lampe solaire|solar lantern|solar lamp", false},
    {"lampe-dynamo", "eclairage", "lampe dynamo|lampe à dynamo|dynamo torch|crank flashlight", false},
    {"bougies", "eclairage", "bougie|chandelle|candle", false},
    {"allumettes", "eclairage", "allumette|boîte d'allumettes|matches|matchbox", false},
    {"briquet-bic", "eclairage", "briquet|lighter", false},
    {"batons-lumineux", "eclairage", "bâton lumineux|bâtons lumineux|light stick|lightstick", true},
    {"eau", "eau", "eau|water|eau et gamelle|bottled water", true},
    {"bidon-eau", "eau", "bidon d'eau|bidon|jerrican d'eau|water container|water jug", false},
    {"gourde", "eau", "gourde|gourde souple|water bottle", false},
    {"filtre-eau", "eau", "filtre à eau|filtre eau|water filter|water purifier", false},
    {"pastilles-eau", "eau", "pastilles de purification|pastilles purifiantes|water purification tablets|purification tablets", true},
    {"javel", "eau", "javel|eau de javel|chlore|bleach", true},
    {"cuve-eau-pluie", "eau", "récupérateur d'eau de pluie|récupérateur d'eau|rain barrel|water butt", false},
    {"garde-manger", "vivres", "garde-manger|réserve alimentaire|pantry", false},
    {"conserves", "vivres", "conserve|boîte de conserve|canned food|tinned food", true},
    {"aliments-secs", "vivres", "riz|pâtes|légumineuses|semoule|couscous|rice|pasta", true},
    {"lyophilises", "vivres", "lyophilisé|plat lyophilisé|freeze-dried|freeze dried", true},
    {"rations-combat", "vivres", "ration de combat|rations de combat|military ration|mre", true},
    {"barres-rations", "vivres", "barre de rationnement|ration de survie|ration bar|food ration bar", true},
    {"epicerie", "vivres", "huile|sucre|farine|miel|cooking oil|sugar|flour", true},
    {"lait-longue-conservation", "vivres", "lait|lait uht|lait en poudre|uht milk|long-life milk|milk", true},
    {"compotes", "vivres", "compote|applesauce|apple sauce", true},
    {"fruits-secs", "vivres", "fruits secs|fruits séchés|abricots secs|dried fruit", true},
    {"biscuits", "vivres", "biscuit|gâteaux secs|crackers|cookie", true},
    {"barres-cereales", "vivres", "barre de céréales|barres de céréales|granola bar|energy bar", true},
    {"oleagineux", "vivres", "oléagineux|amandes|noix|nuts|almonds", true},
    {"oeufs-poudre", "vivres", "œufs en poudre|oeufs en poudre|powdered eggs|egg powder", true},
    {"semences", "vivres", "semence|graines|seed", true},
    {"ouvre-boite", "conservation", "ouvre-boîte|ouvre boîte|can opener|tin opener", false},
    {"rechaud", "cuisine", "réchaud|rechaud|camping stove|camp stove", false},
    {"cartouches-gaz", "cuisine", "cartouche de gaz|cartouches de gaz|gas canister|gas cartridge", false},
    {"bouteille-gaz", "cuisine", "bouteille de gaz|butane|propane|gas bottle|gas cylinder", false},
    {"popote", "cuisine", "popote|gamelle|casserole|cooking pot|mess tin", false},
    {"couverts", "cuisine", "couverts|cuillère|fourchette|cutlery", false},
    {"tablettes-combustibles", "cuisine", "tablettes combustibles|tablettes de combustible|solid fuel|hexamine", false},
    {"glaciere", "conservation", "glacière|glaciere|cooler|cool box", false},
    {"bois-chauffage", "chauffage", "bois de chauffage|bûche|granulés|firewood|pellets", false},
    {"couverture-survie", "chaleur", "couverture de survie|couverture survie|space blanket|emergency blanket", false},
    {"couvertures", "chaleur", "couverture|couette|plaid|blanket", false},
    {"sac-couchage", "chaleur", "sac de couchage|sac couchage|sleeping bag", false},
    {"vetements-chauds", "chaleur", "vêtements chauds|polaire|pull|warm clothes|fleece", false},
    {"vetement-pluie", "chaleur", "vêtement de pluie|imperméable|rain jacket|raincoat", false},
    {"chaussures-solides", "chaleur", "chaussures de marche|chaussures|hiking boots|walking boots", false},
    {"gants-travail", "chaleur", "gants|gants de travail|work gloves|gloves", false},
    {"chaufferettes", "chaleur", "chaufferette|chauffe-mains|hand warmer|handwarmer", true},
    {"tente", "chaleur", "tente|tent", false},
    {"bache", "chaleur", "bâche|bache|tarpaulin|tarp", false},
    {"ventilateur", "chaleur", "ventilateur|brasseur d'air|fan", false},
    {"pharmacie", "sante", "pharmacie|armoire à pharmacie|medicine cabinet|home pharmacy", false},
    {"trousse-secours", "sante", "trousse de secours|trousse de premiers secours|first aid kit|first-aid kit", true},
    {"medicaments", "sante", "médicament|medic|prescription|relievers", true},
    {"comprimes-iode", "sante", "comprimés d'iode|iodure de potassium|iodine tablets|potassium iodide", true},
    {"thermometre", "sante", "thermomètre|thermometer", false},
    {"garrot", "sante", "garrot|tourniquet", false},
    {"pansement-compressif", "sante", "pansement compressif|bandage compressif|israeli bandage|pressure bandage", true},
    {"masques", "sante", "masque|masque ffp2|ffp2|n95 respirator|face mask|mask", true},
    {"lunettes-rechange", "sante", "lunettes|lunettes de rechange|spare glasses|glasses", false},
    {"defibrillateur", "sante", "défibrillateur|defibrillateur|defibrillator", true},
    {"ciseaux-pince", "sante", "ciseaux|pince à épiler|scissors|tweezers", false},
    {"poche-froid", "sante", "poche de froid|poche froid|cold pack|ice pack", true},
    {"masque-insufflation", "sante", "masque d'insufflation|masque de bouche-à-bouche|pocket mask|cpr face shield", false},
    {"pilulier", "sante", "pilulier|pill box|pill organizer|pill organiser", false},
    {"pochette-isotherme", "sante", "pochette isotherme|pochette à insuline|insulin pouch|cooling pouch", false},
    {"lecteur-glycemie", "sante", "lecteur de glycémie|glucomètre|glucometer|blood glucose", true},
    {"appareils-auditifs", "sante", "appareil auditif|appareils auditifs|prothèse auditive|hearing aid", false},
    {"aides-marche", "sante", "canne|béquilles|fauteuil roulant|walking stick|crutches|wheelchair", false},
    {"brumisateur", "sante", "brumisateur|water mister|mist spray", false},
    {"savon", "hygiene", "savon|savonnette|soap|bar soap", true},
    {"savon-liquide", "hygiene", "savon liquide|gel douche|liquid soap|hand wash|shower gel", true},
    {"gel-hydroalcoolique", "hygiene", "gel hydroalcoolique|solution hydroalcoolique|hand sanitizer|hand sanitiser", true},
    {"shampoing", "hygiene", "shampoing|shampooing|shampoo", true},
    {"dentifrice", "hygiene", "dentifrice|toothpaste", true},
    {"brosse-dents", "hygiene", "brosse à dents|brosse a dents|toothbrush", false},
    {"papier-toilette", "hygiene", "papier toilette|papier hygiénique|mouchoirs|toilet paper|toilet roll|tissues", false},
    {"sacs-poubelle", "hygiene", "sac poubelle|sacs poubelle|bin bag|trash bag", false},
    {"protections-periodiques", "hygiene", "protections périodiques|serviettes hygiéniques|tampons|sanitary pads|menstrual cup", false},
    {"trousse-toilette", "hygiene", "trousse de toilette|trousse toilette|wash bag|washbag", false},
    {"seau-toilette", "hygiene", "seau toilette|seau hygiénique|toilet bucket|camping toilet", false},
    {"detecteur-fumee", "securite", "détecteur de fumée|detecteur de fumee|smoke detector|smoke alarm", true},
    {"detecteur-co", "securite", "détecteur de monoxyde|détecteur de co|carbon monoxide detector|co detector|co alarm", true},
    {"extincteur", "securite", "extincteur|fire extinguisher|extinguisher", true},
    {"couverture-anti-feu", "securite", "couverture anti-feu|couverture antifeu|couverture ignifuge|fire blanket", false},
    {"sacs", "securite", "sac d'évacuation|sac de secours|go bag|grab bag", false},
    {"sac-a-dos", "securite", "sac à dos|sac a dos|backpack|rucksack", false},
    {"sifflet", "securite", "sifflet|whistle", false},
    {"gilet-reflechissant", "securite", "gilet réfléchissant|gilet jaune|reflective vest|hi-vis vest", false},
    {"sacs-etanches", "securite", "sac étanche|sacs étanches|dry bag|waterproof bag", false},
    {"tissu-signalement", "securite", "tissu de signalement|tissu de couleur vive|signal panel|signal cloth", false},
    {"echelle-evacuation", "securite", "échelle d'évacuation|échelle de secours|fire escape ladder|emergency ladder", false},
    {"batardeau", "securite", "batardeau|barrière anti-inondation|flood barrier|flood gate", false},
    {"sacs-sable", "securite", "sac de sable|sacs de sable|sandbag", false},
    {"pompe-relevage", "securite", "pompe de relevage|pompe vide-cave|pompe d'évacuation|sump pump", false},
    {"coffre-fort", "securite", "coffre-fort|coffre fort|home safe|fireproof safe", false},
    {"coffre-armes", "securite", "", false},
    {"radio", "information", "radio|poste radio|radio à piles|transistor", false},
    {"talkie-walkie", "information", "talkie-walkie|talkie|walkie-talkie|two-way radio", false},
    {"telephone-secours", "information", "téléphone de secours|téléphone portable de secours|backup phone|emergency phone", false},
    {"boussole", "information", "boussole|compass", false},
    {"carte-papier", "information", "carte papier|carte routière|paper map|road map", false},
    {"porte-cartes", "information", "porte-carte|pochette à carte|map case|map holder", false},
    {"gps-randonnee", "information", "gps|gps de randonnée|gps randonnée|handheld gps", false},
    {"jumelles", "information", "jumelles|longue-vue|binoculars", false},
    {"carnet-crayon", "information", "carnet|crayon|stylo|notebook|pencil", false},
    {"box-internet", "information", "box internet|box adsl|internet box|broadband router", false},
    {"ordinateur-portable", "information", "ordinateur portable|pc portable|laptop|notebook computer", false},
    {"ordinateur-fixe", "information", "ordinateur|ordinateur fixe|desktop computer|computer", false},
    {"couteau", "outils", "couteau|canif|knife|pocket knife", false},
    {"pince-multifonction", "outils", "pince multifonction|pince multi-outils|multitool|multi-tool", false},
    {"ruban-adhesif", "outils", "ruban adhésif|chatterton|duct tape|tape", false},
    {"cordelette", "outils", "cordelette|corde|ficelle|paracord|rope|cord", false},
    {"corde-escalade", "outils", "corde d'escalade|corde dynamique|corde de rappel|climbing rope", false},
    {"baudrier", "outils", "baudrier|harnais d'escalade|climbing harness|harness", false},
    {"boite-a-outils", "outils", "boîte à outils|outils|toolbox|tools", false},
    {"pelle", "outils", "pelle|pelle pliante|shovel|spade", false},
    {"pioche", "outils", "pioche|pickaxe|pick axe", false},
    {"hache", "outils", "hache|hatchet|axe", false},
    {"merlin-coins", "outils", "merlin|coins à fendre|splitting maul|splitting wedge", false},
    {"scie", "outils", "scie|scie à bois|saw|hacksaw", false},
    {"scie-pliante", "outils", "scie pliante|scie de poche|folding saw|pocket saw", false},
    {"pied-de-biche", "outils", "pied-de-biche|pied de biche|pry bar|wrecking bar", false},
    {"kit-voiture", "outils", "kit de sécurité voiture|kit voiture|roadside emergency kit|car kit", true},
    {"copies-papiers", "papiers", "", false},
    {"argent-liquide", "papiers", "argent liquide|espèces|billets|cash", false},
    {"double-cles", "papiers", "", false},
    {"carte-identite", "papiers", "carte d'identité|identity card|id card", true},
    {"passeport", "papiers", "passeport|passport", true},
    {"permis-conduire", "papiers", "permis de conduire|driving licence|driver's license", true},
    {"permis-chasse", "papiers", "permis de chasse|hunting licence|hunting license", true},
    {"livret-famille", "papiers", "livret de famille|family record book", false},
    {"carnet-sante", "papiers", "carnet de santé|carnet de vaccination|vaccination record|health record", false},
    {"justificatif-domicile", "papiers", "", true},
    {"jeux-livres", "bebes", "jeux|jouets|livre|toys|book", false},
    {"jeu-de-cartes", "bebes", "jeu de cartes|cartes à jouer|playing cards|deck of cards", false},
    {"doudou", "bebes", "doudou|peluche|cuddly toy|teddy", false},
    {"lait-infantile", "bebes", "lait infantile|lait bébé|infant formula|baby formula", true},
    {"petits-pots", "bebes", "petit pot|petits pots|baby food", true},
    {"couches", "bebes", "couche|nappy|nappies|diaper", false},
    {"lingettes", "bebes", "lingette|wipes|wet wipes|baby wipes", false},
    {"biberon", "bebes", "biberon|baby bottle|feeding bottle", false},
    {"tetine", "bebes", "tétine|tetine|dummy|pacifier", false},
    {"porte-bebe", "bebes", "porte-bébé|porte bébé|baby carrier|baby sling", false},
    {"nourriture-animaux", "animaux", "nourriture pour animaux|croquettes|pet food|dog food|cat food", true},
    {"caisse-transport", "animaux", "caisse de transport|panier de transport|cat carrier|dog crate", false},
    {"casier-vin", "cave", "", true},
    {"caisse-vin", "cave", "", true},
    {"chaudiere", "chauffage", "", false},
    {"poele", "chauffage", "", false},
    {"tableau-electrique", "maison", "", false},
    {"compteur-electrique", "maison", "", false},
    {"gaz", "maison", "", false},
    {"vanne-eau", "maison", "", false},
    {"radiateur-electrique", "chauffage", "", false},
    {"pompe-a-chaleur", "chauffage", "", false},
    {"ballon-eau-chaude", "maison", "", false},
    {"refrigerateur", "maison", "", false},
    {"congelateur", "maison", "", false},
    {"plaque-induction", "maison", "", false},
    {"plaque-gaz", "maison", "", false},
    {"four", "maison", "", false},
    {"detecteur-chaleur", "securite", "", true},
    {"detecteur-gaz", "securite", "", true},
    {"detecteur-fuite", "securite", "", false},
    {"eclairage-detection", "securite", "", false},
    {"serrure", "securite", "", false},
    {"fixation-meubles", "securite", "", false},
    {"barre-appui", "securite", "", false},
    {"clapet-anti-retour", "securite", "", false},
    {"differentiel", "maison", "", false},
    {"parafoudre", "maison", "", false},
    {"borne-recharge", "energie", "", false},
    {"testeur-tension", "outils", "", false},
    {"chauffage-appoint", "chauffage", "", false},
    {"cuve-fioul", "maison", "", false},
    {"cuve-gaz-aerienne", "maison", "", false},
    {"cuve-gaz-enterree", "maison", "", false},
    {"climatiseur", "chauffage", "", false},
    {"lave-linge", "maison", "", false},
    {"seche-linge", "maison", "", false},
    {"lave-vaisselle", "maison", "", false},
    {"litiere", "animaux", "", false},
    {"niche", "animaux", "", false},
    {"kit-solaire", "energie", "kit solaire|kit photovoltaïque|solar kit|solar power kit", false},
    {"batterie-12v", "energie", "batterie 12v|batterie de voiture|car battery|12v battery", false},
    {"eolienne", "energie", "", false},
    {"booster-batterie", "energie", "booster|câbles de démarrage|jump starter|jumper cables", false},
    {"lampe-petrole", "eclairage", "lampe à pétrole|lampe tempête|oil lamp|kerosene lamp|hurricane lamp", false},
    {"petrole-lampant", "eclairage", "pétrole|pétrole lampant|kerosene|paraffin", false},
    {"pierre-feu", "eclairage", "", false},
    {"allume-feu", "eclairage", "allume-feu|allume feu|fire starter|firestarter", false},
    {"briquet-tempete", "eclairage", "briquet tempête|briquet tempete|windproof lighter|storm lighter", false},
    {"filtre-gravite", "eau", "filtre à gravité|filtre gravitaire|fontaine filtrante|gravity filter", false},
    {"paille-filtrante", "eau", "paille filtrante|paille filtre|filter straw|water filter straw", false},
    {"sterilisateur-uv", "eau", "", false},
    {"citerne-souple", "eau", "", false},
    {"poche-baignoire", "eau", "", false},
    {"pompe-manuelle", "eau", "", false},
    {"seaux-alimentaires", "conservation", "seau alimentaire|seaux alimentaires|food-grade bucket|food grade bucket", false},
    {"moulin-cereales", "conservation", "", false},
    {"sterilisateur-bocaux", "conservation", "stérilisateur|bocaux|canning jars|pressure canner", false},
    {"deshydrateur", "conservation", "déshydrateur|food dehydrator|dehydrator", false},
    {"machine-sous-vide", "conservation", "machine sous vide|machine sous-vide|vacuum sealer|vacuum packer", false},
    {"cocotte-fonte", "cuisine", "cocotte|cocotte en fonte|dutch oven|cast iron pot", false},
    {"marmite-norvegienne", "cuisine", "", false},
    {"rechaud-bois", "cuisine", "", false},
    {"four-solaire", "cuisine", "", false},
    {"barbecue", "cuisine", "barbecue|plancha|bbq|grill", false},
    {"charbon-bois", "cuisine", "charbon de bois|charbon|briquettes de charbon|charcoal", false},
    {"bouillotte", "chaleur", "bouillotte|hot water bottle|hot-water bottle", false},
    {"tapis-sol", "chaleur", "tapis de sol|matelas gonflable|sleeping mat|sleeping pad|camping mat", false},
    {"sac-bivouac", "chaleur", "", false},
    {"hamac", "chaleur", "hamac|hammock", false},
    {"moustiquaire", "chaleur", "moustiquaire|mosquito net", false},
    {"trousse-trauma", "sante", "trousse trauma|trousse de traumatologie|trauma kit|ifak", true},
    {"pansements-hemostatiques", "sante", "", true},
    {"attelle", "sante", "attelle|splint", false},
    {"sels-rehydratation", "sante", "sels de réhydratation|soluté de réhydratation|oral rehydration salts|rehydration salts", true},
    {"complements-vitamines", "sante", "vitamines|complément alimentaire|vitamins|supplements", true},
    {"oxymetre", "sante", "oxymètre|oxymètre de pouls|pulse oximeter|oximeter", false},
    {"tensiometre", "sante", "tensiomètre|blood pressure monitor|blood pressure cuff|sphygmomanometer", false},
    {"gants-nitrile", "sante", "gants nitrile|gants jetables|nitrile gloves|disposable gloves", false},
    {"kit-dentaire", "sante", "", false},
    {"tire-tique", "sante", "tire-tique|tire tique|tick remover|tick tweezers", false},
    {"repulsif-insectes", "sante", "répulsif|anti-moustique|insect repellent|mosquito repellent", true},
    {"manuel-secourisme", "sante", "", false},
    {"civiere", "sante", "", false},
    {"sacs-hygieniques", "hygiene", "", false},
    {"douche-solaire", "hygiene", "douche solaire|douche de camping|solar shower|camping shower", false},
    {"lessive-manuelle", "hygiene", "", false},
    {"bottes-waders", "securite", "bottes|waders|wellington boots|rubber boots", false},
    {"gilet-sauvetage", "securite", "gilet de sauvetage|brassière de sauvetage|lifejacket|life vest", false},
    {"embarcation-gonflable", "securite", "", false},
    {"malle-securite", "securite", "", false},
    {"coffre-enterre", "securite", "", false},
    {"cachette", "securite", "", false},
    {"tube-cache", "securite", "", false},
    {"sac-faraday", "securite", "", false},
    {"masque-gaz", "securite", "", false},
    {"combinaison-protection", "securite", "", false},
    {"lunettes-protection", "securite", "lunettes de protection|lunettes de sécurité|safety goggles|goggles", false},
    {"protections-auditives", "securite", "", false},
    {"bouchons-oreilles", "securite", "bouchons d'oreille|bouchons anti-bruit|earplugs|ear plugs", false},
    {"casque-protection", "securite", "casque|casque de chantier|helmet|hard hat", false},
    {"dosimetre", "securite", "", false},
    {"alarme-autonome", "securite", "", false},
    {"alarme-mecanique", "securite", "", false},
    {"camera-surveillance", "securite", "caméra|caméra de surveillance|camera|security camera", false},
    {"vision-nocturne", "securite", "", false},
    {"volets-barreaux", "securite", "", false},
    {"cadenas", "securite", "cadenas|padlock", false},
    {"chaines", "securite", "", false},
    {"antivol", "securite", "", false},
    {"boite-a-cle", "securite", "", false},
    {"arme-longue", "securite", "", false},
    {"arme-poing", "securite", "", false},
    {"munitions", "securite", "", false},
    {"arc-arbalete", "securite", "", false},
    {"aerosol-defense", "securite", "", true},
    {"lance-pierre", "securite", "", false},
    {"antenne-lora", "information", "", false},
    {"noeud-lora", "information", "lora|sensecap", false},
    {"smartphone-tout-en-un", "information", "smartphone tarvik|all-in-one smartphone", false},
    {"pack-radio-operateur", "information", "pack operator tarvik|tarvik operator pack|pack radio tarvik|pochette tarvik|tarvik radio pack", false},
    {"ssd-programme", "information", "ssd tarvik|tarvik ssd|tarvik sur ssd", false},
    {"telephone-satellite", "information", "téléphone satellite|satellite phone|sat phone", false},
    {"balise-detresse", "information", "", true},
    {"radio-cb", "information", "radio cb|poste cb|cb radio|citizen band", false},
    {"radio-amateur", "information", "", false},
    {"recepteur-ondes-courtes", "information", "", false},
    {"antenne-radio", "information", "", false},
    {"megaphone", "information", "", false},
    {"disque-sauvegarde", "information", "disque dur externe|clé usb|external hard drive|usb stick", false},
    {"liseuse", "information", "liseuse|e-reader|ereader|e-book reader", false},
    {"routeur-local", "information", "", false},
    {"miroir-signalisation", "information", "", false},
    {"couteau-survie", "outils", "", false},
    {"machette", "outils", "", false},
    {"kit-survie", "outils", "kit de survie|kit survie|trousse de survie|survival kit", false},
    {"batons-marche", "outils", "", false},
    {"kit-peche", "outils", "kit de pêche|canne à pêche|fishing kit|fishing rod", false},
    {"pierre-aiguiser", "outils", "", false},
    {"tronconneuse", "outils", "", false},
    {"visseuse", "outils", "visseuse|perceuse|drill|cordless drill", false},
    {"escabeau", "outils", "escabeau|marchepied|stepladder|step stool", false},
    {"echelle-simple", "outils", "échelle|échelle simple|échelle droite|ladder", false},
    {"echelle-telescopique", "outils", "", false},
    {"sangles", "outils", "sangle|tendeur|ratchet strap|strap", false},
    {"kit-couture", "outils", "kit de couture|nécessaire de couture|sewing kit|needle and thread", false},
    {"outils-jardin", "outils", "", false},
    {"bacs-culture", "outils", "", false},
    {"mini-serre", "outils", "", false},
    {"composteur", "outils", "", false},
    {"arrosoir", "outils", "", false},
    {"brouette", "outils", "brouette|wheelbarrow", false},
    {"ruche", "outils", "", false},
    {"voiture", "outils", "", false},
    {"velo", "outils", "vélo|velo|vtt|bike|bicycle", false},
    {"remorque-velo", "outils", "", false},
    {"chariot-pliant", "outils", "", false},
    {"pompe-siphon", "outils", "", false},
    {"chaines-neige", "outils", "", false},
    {"trousse-animaux", "animaux", "", false},
    {"poules", "animaux", "", false},
    {"clapier", "animaux", "", false},
    {"fut-etanche", "maison", "", false},
    {"caisse-etanche", "maison", "", false},
    {"caisse-metallique", "maison", "", false},
    {"caisse-rangement", "maison", "", false},
    {"etageres-reserves", "maison", "", false},
    {"cles-coupure", "maison", "", false},
    {"concentrateur-oxygene", "sante", "", false},
    {"appareil-ppc", "sante", "", false},
    {"lentilles-contact", "sante", "lentilles de contact|contact lenses|contact lens", true},
    {"creme-solaire", "sante", "crème solaire|écran solaire|sunscreen|sun cream", true},
    {"chapeau-soleil", "sante", "chapeau|casquette|sun hat|hat", false},
    {"lunettes-soleil", "sante", "lunettes de soleil|sunglasses", false},
    {"bouteille-isotherme", "cuisine", "bouteille isotherme|bouteille thermos|vacuum flask|flask", false},
    {"thermometre-frigo", "conservation", "", false},
    {"stabilisateur-carburant", "energie", "", true},
    {"kit-crevaison", "outils", "", true},
    {"kit-reparation", "outils", "", false},
    {"lampe-stroboscopique", "securite", "", false},
    {"fusees-detresse", "securite", "", true},
    {"panneau-signalisation", "securite", "", false},
    {"sacs-zip-aluminium", "conservation", "", false},
    {"bassine-pliable", "hygiene", "", false},
    {"barometre", "information", "", false},
    {"montre-aiguilles", "information", "", false},
    {"loupe-fresnel", "eclairage", "", false},
    {"cafe", "vivres", "café|cafe|coffee|instant coffee", true},
    {"the", "vivres", "thé|tisane|infusion|tea|herbal tea", true},
    {"chocolat", "vivres", "chocolat|cacao|chocolate|cocoa", true},
    {"nouilles-instantanees", "vivres", "nouilles|ramen|instant noodles|noodles", true},
    {"pansements", "sante", "pansement|compresse|sparadrap|bandage|plaster", true},
    {"lessive", "hygiene", "lessive|détergent|laundry detergent|washing powder", false},
    {"liquide-vaisselle", "hygiene", "liquide vaisselle|produit vaisselle|dish soap|washing-up liquid", false},
    {"sciure", "hygiene", "", false},
    {"alcool-bruler", "cuisine", "alcool à brûler|alcool|methylated spirits|denatured alcohol", false},
    {"carburant", "energie", "essence|gazole|gasoline|diesel|petrol", true},
}};

bool parmi(std::string_view genre, std::initializer_list<std::string_view> liste) {
    for (auto g : liste)
        if (g == genre) return true;
    return false;
}

// True when the occurrence at `pos` of the lower-cased name begins a word:
// at the start, or after a character that is neither letter nor digit.
bool debut_de_mot(std::string_view texte, std::size_t pos) {
    if (pos == 0) return true;
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    auto i = static_cast<std::int32_t>(pos);
    UChar32 c = 0;
    U8_PREV(octets, 0, i, c);
    return c < 0 || !est_alphanumerique(static_cast<char32_t>(c));
}

bool commence_un_mot(std::string_view texte, std::string_view phrase) {
    for (std::size_t pos = texte.find(phrase); pos != std::string_view::npos; pos = texte.find(phrase, pos + 1))
        if (debut_de_mot(texte, pos)) return true;
    return false;
}

}  // namespace

std::span<const ClasseGenre> classes_genres() { return classes; }

const ClasseGenre* classe_du_genre(std::string_view genre) {
    for (const auto& c : classes)
        if (c.genre == genre) return &c;
    return nullptr;
}

bool est_genre_catalogue(std::string_view genre) { return classe_du_genre(genre) != nullptr; }

std::optional<std::string_view> famille_du_genre(std::string_view genre) {
    if (const auto* c = classe_du_genre(genre)) return c->famille;
    return std::nullopt;
}

std::string_view texte_du_geste(CodeGeste code) {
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
    return {};
}

std::optional<CodeGeste> geste_du_texte(std::string_view texte) {
    for (auto code = std::uint8_t{0}; code <= static_cast<std::uint8_t>(CodeGeste::controle_technique); ++code)
        if (texte_du_geste(static_cast<CodeGeste>(code)) == texte) return static_cast<CodeGeste>(code);
    return std::nullopt;
}

const FicheGenre* fiche_du_genre(std::string_view genre) {
    for (const auto& f : donnees::fiches())
        if (f.genre == genre) return &f;
    return nullptr;
}

namespace {

// The format of the kind keyed `format`, else its first; nullptr without formats.
const FormatGenre* format_choisi(const FicheGenre& fiche, std::string_view format) {
    for (const auto& f : fiche.formats)
        if (f.cle == format) return &f;
    return fiche.formats.empty() ? nullptr : &fiche.formats.front();
}

}  // namespace

std::string format_du_catalogue(std::string_view genre, std::string_view format) {
    const auto* fiche = fiche_du_genre(genre);
    const auto* choisi = fiche ? format_choisi(*fiche, format) : nullptr;
    return choisi ? std::string(choisi->cle) : std::string();
}

std::optional<ConservationFormat> conservation_du_format(std::string_view genre, std::string_view format) {
    const auto* fiche = fiche_du_genre(genre);
    if (!fiche) return std::nullopt;
    ConservationFormat sortie{fiche->kcal, fiche->poids_g, std::nullopt};
    if (const auto* choisi = format_choisi(*fiche, format)) {
        sortie = {choisi->kcal, choisi->poids_g, choisi->conservation_mois};
    }
    if (!sortie.mois) {
        for (const auto& g : fiche->gestes)
            if (g.geste == CodeGeste::peremption) {
                sortie.mois = g.mois;
                break;
            }
    }
    return sortie;
}

std::optional<std::uint16_t> intervalle_du_genre(std::string_view genre) {
    const auto* fiche = fiche_du_genre(genre);
    if (!fiche) return std::nullopt;
    std::optional<std::uint16_t> plus_court;
    for (const auto& g : fiche->gestes)
        if (g.geste != CodeGeste::remplacer && g.geste != CodeGeste::peremption && (!plus_court || g.mois < *plus_court))
            plus_court = g.mois;
    return plus_court;
}

std::optional<std::size_t> indice_geste(std::string_view nom, std::span<const Geste> gestes) {
    for (std::size_t i = 0; i < gestes.size(); ++i)
        if (gestes[i].geste != CodeGeste::peremption && texte_du_geste(gestes[i].geste) == nom) return i;
    return std::nullopt;
}

bool est_vrac(std::string_view genre) {
    return parmi(genre, {"libre", "cafe", "javel", "epicerie", "jerrican", "bidon-eau", "cuve-fioul", "charbon-bois",
                         "aliments-secs", "bouteille-gaz", "cuve-eau-pluie", "citerne-souple", "cartouches-gaz",
                         "bois-chauffage", "petrole-lampant", "cuve-gaz-aerienne", "cuve-gaz-enterree",
                         "nourriture-animaux", "lait-longue-conservation"});
}

bool est_achete(std::string_view genre) {
    if (parmi(genre, {"gaz", "cachette", "vanne-eau", "tableau-electrique", "compteur-electrique"})) return false;
    return famille_du_genre(genre) != "papiers";
}

bool est_cuve(std::string_view genre) {
    return parmi(genre, {"cuve-fioul", "cuve-gaz-aerienne", "cuve-gaz-enterree", "cuve-eau-pluie", "citerne-souple"});
}

bool est_pese(std::string_view genre) { return !est_cuve(genre); }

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

bool est_materiel(std::string_view genre) {
    if (genre == "libre") return true;
    const auto* classe = classe_du_genre(genre);
    if (!classe || jamais_sous_garantie(genre) || classe->famille == "cave" || !est_achete(genre)) return false;
    for (const auto& g : fiche_du_genre(genre)->gestes)
        if (g.geste == CodeGeste::remplacer || g.geste == CodeGeste::piles) return true;
    if (est_cuve(genre)) return true;
    return !classe->perissable && !est_vrac(genre);
}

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

bool est_rallonge(std::string_view genre) { return genre == "rallonge"; }

bool est_contenant(std::string_view genre) {
    return parmi(genre, {"libre", "cachette", "sac-a-dos", "tube-cache", "coffre-fort", "fut-etanche", "coffre-armes",
                         "porte-cartes", "sacs-etanches", "malle-securite", "coffre-enterre", "caisse-etanche",
                         "boite-a-outils", "caisse-rangement", "caisse-metallique", "etageres-reserves"});
}

void cumuler_quantite_genre(std::map<std::string, double>& totaux, const std::optional<std::string>& genre,
                            double quantite) {
    // Written so that NaN fails the test as well.
    if (!genre || !(quantite > 0)) return;
    totaux[*genre] += quantite;
}

std::optional<std::string_view> categorie_du_genre(std::string_view genre) {
    if (genre == "eau") return "eau";
    if (parmi(genre, {"piles", "bougies", "carburant", "charbon-bois", "bouteille-gaz", "alcool-bruler", "cartouches-gaz",
                      "bois-chauffage", "petrole-lampant", "batons-lumineux", "tablettes-combustibles"}))
        return "energie";
    if (parmi(genre, {"savon", "javel", "sciure", "couches", "lessive", "shampoing", "lingettes", "dentifrice",
                      "savon-liquide", "sacs-poubelle", "pastilles-eau", "papier-toilette", "sacs-hygieniques",
                      "liquide-vaisselle", "protections-periodiques"}))
        return "hygiene";
    if (parmi(genre, {"medicaments", "comprimes-iode", "sels-rehydratation", "complements-vitamines"})) return "medicaments";
    if (parmi(genre, {"petits-pots", "lait-infantile", "nourriture-animaux"})) return "nourriture";
    if (genre == "semences") return std::nullopt;
    const auto* c = classe_du_genre(genre);
    if (c && c->famille == "vivres" && c->perissable) return "nourriture";
    return std::nullopt;
}

std::optional<std::string> genre_depuis_nom(std::string_view nom, bool est_eau) {
    if (est_eau) return "eau";
    const std::string texte = minuscules(nom);

    struct Candidat {
        std::string_view genre;
        bool pas_piles;
        std::size_t longueur;
    };
    std::optional<Candidat> garde;
    for (const auto& c : classes) {
        std::string_view reste = c.mots;
        while (!reste.empty()) {
            const std::size_t barre = reste.find('|');
            const std::string_view phrase = reste.substr(0, barre);
            reste = barre == std::string_view::npos ? std::string_view() : reste.substr(barre + 1);
            if (!commence_un_mot(texte, phrase)) continue;
            const Candidat nouveau{c.genre, c.genre != "piles", nombre_caracteres(phrase)};
            // Batteries rank last; otherwise the longer phrase, the later one on a tie.
            if (!garde || (nouveau.pas_piles && !garde->pas_piles) ||
                (nouveau.pas_piles == garde->pas_piles && nouveau.longueur >= garde->longueur))
                garde = nouveau;
        }
    }
    if (!garde) return std::nullopt;
    return std::string(garde->genre);
}

}  // namespace tarvik::objets
