// The classification table and its lookups. Rows follow catalogue order;
// the phrases were written for this program from everyday French and
// English names of each object.
#include "moteur/objets/catalogue.h"

#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "moteur/commun/texte.h"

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
    {"cable-micro-usb", "energie", "câble micro-usb|câble micro usb|cable micro-usb|micro-usb cable|micro usb cable", false},
    {"chargeur-solaire", "energie", "chargeur solaire|solar charger", false},
    {"chargeur-manivelle", "energie", "chargeur à manivelle|chargeur manivelle|hand crank charger|crank charger", false},
    {"piles", "energie", "piles|batteries|battery", true},
    {"piles-rechargeables", "energie", "piles rechargeables|pile rechargeable|rechargeable batteries|rechargeable battery", false},
    {"chargeur-piles", "energie", "chargeur de piles|chargeur piles|battery charger", false},
    {"convertisseur-12v", "energie", "convertisseur 12v|convertisseur 12 v|convertisseur allume-cigare|power inverter|car inverter", false},
    {"multiprise", "energie", "multiprise|bloc multiprise|power strip", false},
    {"rallonge", "energie", "rallonge|enrouleur|extension cord|extension cable|cable reel|extension reel", false},
    {"jerrican", "energie", "jerrican|jerrycan|jerry can|bidon d'essence|fuel can", false},
    {"lampe-frontale", "eclairage", "lampe frontale|frontale|headlamp|lampe|lamp", false},
    {"lampe-torche", "eclairage", "lampe de poche|lampe torche|flashlight|torch", false},
    {"lanterne", "eclairage", "lanterne|lantern", false},
    {"lanterne-solaire", "eclairage", "lanterne solaire|lampe solaire|solar lantern|solar lamp", false},
    {"lampe-dynamo", "eclairage", "lampe dynamo|lampe à dynamo|lampe à manivelle|dynamo torch|crank flashlight", false},
    {"bougies", "eclairage", "bougie|chandelle|candle", false},
    {"allumettes", "eclairage", "allumette|boîte d'allumettes|matches|matchbox", false},
    {"briquet-bic", "eclairage", "briquet|lighter", false},
    {"batons-lumineux", "eclairage", "bâton lumineux|bâtons lumineux|baton lumineux|glow stick|light stick|lightstick", true},
    {"eau", "eau", "eau|water|eau et gamelle|bottled water", true},
    {"bidon-eau", "eau", "bidon d'eau|bidon|jerrican d'eau|jerrycan d'eau|water container|water jug", false},
    {"gourde", "eau", "gourde|gourde souple|water bottle", false},
    {"filtre-eau", "eau", "filtre à eau|filtre eau|purificateur d'eau|water filter|water purifier", false},
    {"pastilles-eau", "eau", "pastilles de purification|pastilles purifiantes|comprimés de purification|water purification tablets|purification tablets", true},
    {"javel", "eau", "javel|eau de javel|chlore|bleach", true},
    {"cuve-eau-pluie", "eau", "récupérateur d'eau de pluie|récupérateur d'eau|cuve eau de pluie|rain barrel|rainwater tank|water butt", false},
    {"garde-manger", "vivres", "garde-manger|réserve alimentaire|pantry", false},
    {"conserves", "vivres", "conserve|boîte de conserve|canned food|tinned food|canned", true},
    {"aliments-secs", "vivres", "riz|pâtes|légumineuses|semoule|couscous|rice|pasta", true},
    {"lyophilises", "vivres", "lyophilisé|plat lyophilisé|freeze-dried|freeze dried", true},
    {"rations-combat", "vivres", "ration de combat|rations de combat|ration militaire|military ration|mre", true},
    {"barres-rations", "vivres", "barre de rationnement|ration de survie|emergency ration|ration bar|food ration bar", true},
    {"epicerie", "vivres", "huile|sucre|miel|farine|vinaigre|gros sel|sel fin|cooking oil|sugar|flour|honey|vinegar", true},
    {"lait-longue-conservation", "vivres", "lait uht|lait longue conservation|lait en poudre|lait|uht milk|long-life milk|powdered milk|milk", true},
    {"compotes", "vivres", "compote|applesauce|apple sauce", true},
    {"fruits-secs", "vivres", "fruits secs|fruits séchés|raisins secs|abricots secs|dried fruit", true},
    {"biscuits", "vivres", "biscuit|gâteaux secs|crackers|cookie", true},
    {"barres-cereales", "vivres", "barre de céréales|barres de céréales|barre céréales|barre énergétique|cereal bar|granola bar|energy bar", true},
    {"oleagineux", "vivres", "oléagineux|amandes|noix|noisettes|cacahuètes|nuts|almonds|peanuts", true},
    {"oeufs-poudre", "vivres", "œufs en poudre|oeufs en poudre|powdered eggs|egg powder", true},
    {"semences", "vivres", "semence|graines à semer|graines|sachet de graines|seed", true},
    {"ouvre-boite", "conservation", "ouvre-boîte|ouvre boîte|ouvre-boite|can opener|tin opener", false},
    {"rechaud", "cuisine", "réchaud|rechaud|réchaud à gaz|camping stove|camp stove", false},
    {"cartouches-gaz", "cuisine", "cartouche de gaz|cartouches de gaz|cartouche gaz|gas canister|gas cartridge|butane cartridge", false},
    {"bouteille-gaz", "cuisine", "bouteille de gaz|bouteille gaz|gas bottle|gas cylinder|propane tank|butane|propane", false},
    {"popote", "cuisine", "popote|gamelle|casserole|marmite|mess tin|cooking pot|cookware", false},
    {"couverts", "cuisine", "couverts|cuillère|cuiller|fourchette|cutlery|spork|spoon|fork", false},
    {"tablettes-combustibles", "cuisine", "tablettes combustibles|tablettes de combustible|pastilles combustibles|fuel tablets|solid fuel|hexamine", false},
    {"glaciere", "conservation", "glacière|glaciere|cooler|cool box|coolbox|ice chest", false},
    {"bois-chauffage", "chauffage", "", false},
    {"couverture-survie", "chaleur", "couverture de survie|couverture survie|space blanket|emergency blanket|mylar blanket|survival blanket", false},
    {"couvertures", "chaleur", "couverture|couette|plaid|blanket", false},
    {"sac-couchage", "chaleur", "sac de couchage|sac couchage|sleeping bag", false},
    {"vetements-chauds", "chaleur", "vêtements chauds|vêtement chaud|polaire|pull|doudoune|bonnet|moufles|warm clothes|fleece|sweater|jumper", false},
    {"vetement-pluie", "chaleur", "vêtement de pluie|imperméable|veste de pluie|cape de pluie|poncho|rain jacket|raincoat", false},
    {"chaussures-solides", "chaleur", "chaussures de marche|chaussures solides|chaussures de randonnée|chaussures|hiking boots|walking boots|sturdy shoes", false},
    {"gants-travail", "chaleur", "gants de travail|gants de protection|gants|work gloves|gloves", false},
    {"chaufferettes", "chaleur", "chaufferette|chauffe-mains|chauffe-pieds|hand warmer|handwarmer", true},
    {"tente", "chaleur", "tente|tent", false},
    {"bache", "chaleur", "bâche|bache|tarpaulin|tarp", false},
    {"ventilateur", "chaleur", "ventilateur|brasseur d'air|fan", false},
    {"pharmacie", "sante", "pharmacie|armoire à pharmacie|medicine cabinet|home pharmacy", false},
    {"trousse-secours", "sante", "trousse de secours|trousse de premiers secours|kit de premiers secours|first aid kit|first-aid kit", true},
    {"medicaments", "sante", "médicament|medic|prescription|relievers", true},
    {"comprimes-iode", "sante", "comprimés d'iode|iodure de potassium|iode|iodine tablets|potassium iodide", true},
    {"thermometre", "sante", "thermomètre|thermometer", false},
    {"garrot", "sante", "garrot|tourniquet", false},
    {"pansement-compressif", "sante", "pansement compressif|bandage compressif|israeli bandage|pressure bandage", true},
    {"masques", "sante", "masque ffp2|masque chirurgical|masque|ffp2|n95|n95 respirator|face mask|mask", true},
    {"lunettes-rechange", "sante", "lunettes de rechange|lunettes de vue|paire de lunettes|lunettes|spare glasses|glasses", false},
    {"defibrillateur", "sante", "défibrillateur|defibrillateur|defibrillator", true},
    {"ciseaux-pince", "sante", "ciseaux|pince à épiler|pince à échardes|scissors|tweezers", false},
    {"poche-froid", "sante", "poche de froid|poche froid|cold pack|ice pack", true},
    {"masque-insufflation", "sante", "masque d'insufflation|masque de bouche-à-bouche|cpr mask|pocket mask|cpr face shield", false},
    {"pilulier", "sante", "pilulier|pill box|pillbox|pill organizer|pill organiser", false},
    {"pochette-isotherme", "sante", "pochette isotherme|pochette à insuline|insulin cooler|insulin pouch|cooling pouch", false},
    {"lecteur-glycemie", "sante", "lecteur de glycémie|glucomètre|glucose meter|glucometer|blood glucose", true},
    {"appareils-auditifs", "sante", "appareil auditif|appareils auditifs|prothèse auditive|hearing aid", false},
    {"aides-marche", "sante", "canne|béquilles|déambulateur|fauteuil roulant|walking stick|crutches|walker|wheelchair", false},
    {"brumisateur", "sante", "brumisateur|water mister|mist spray", false},
    {"savon", "hygiene", "savon|savonnette|soap|bar soap", true},
    {"savon-liquide", "hygiene", "savon liquide|gel douche|liquid soap|hand wash|handwash|shower gel|body wash", true},
    {"gel-hydroalcoolique", "hygiene", "gel hydroalcoolique|solution hydroalcoolique|gel antibactérien|hand sanitizer|hand sanitiser", true},
    {"shampoing", "hygiene", "shampoing|shampooing|shampoo", true},
    {"dentifrice", "hygiene", "dentifrice|toothpaste", true},
    {"brosse-dents", "hygiene", "brosse à dents|brosse a dents|toothbrush", false},
    {"papier-toilette", "hygiene", "papier toilette|papier hygiénique|mouchoirs|toilet paper|toilet roll|tissues", false},
    {"sacs-poubelle", "hygiene", "sac poubelle|sacs poubelle|sac-poubelle|sacs-poubelle|bin bag|bin liner|trash bag|garbage bag", false},
    {"protections-periodiques", "hygiene", "protections périodiques|serviettes hygiéniques|tampons|coupe menstruelle|sanitary pads|sanitary towels|menstrual cup", false},
    {"trousse-toilette", "hygiene", "trousse de toilette|trousse toilette|toiletry bag|wash bag|washbag", false},
    {"seau-toilette", "hygiene", "seau toilette|seau hygiénique|toilette sèche|toilettes sèches|toilettes de camping|toilet bucket|camping toilet", false},
    {"detecteur-fumee", "securite", "détecteur de fumée|detecteur de fumee|daaf|smoke detector|smoke alarm", true},
    {"detecteur-co", "securite", "détecteur de monoxyde|détecteur de co|détecteur co|carbon monoxide detector|co detector|co alarm", true},
    {"extincteur", "securite", "extincteur|fire extinguisher|extinguisher", true},
    {"couverture-anti-feu", "securite", "couverture anti-feu|couverture antifeu|couverture ignifuge|fire blanket", false},
    {"sacs", "securite", "sac d'évacuation|sac de secours|sacoche|go bag|grab bag|bug-out bag|tote bag", false},
    {"sac-a-dos", "securite", "sac à dos|sac a dos|sac-à-dos|backpack|rucksack", false},
    {"sifflet", "securite", "sifflet|whistle", false},
    {"gilet-reflechissant", "securite", "gilet réfléchissant|gilet jaune|gilet haute visibilité|reflective vest|hi-vis vest|high visibility vest|safety vest", false},
    {"sacs-etanches", "securite", "sac étanche|sacs étanches|pochette étanche|dry bag|waterproof bag", false},
    {"tissu-signalement", "securite", "tissu de signalement|tissu de couleur vive|tissu fluo|drapeau de signalisation|signal panel|signal cloth", false},
    {"echelle-evacuation", "securite", "échelle d'évacuation|échelle de secours|escape ladder|fire escape ladder|emergency ladder", false},
    {"batardeau", "securite", "batardeau|barrière anti-inondation|barrière anti inondation|flood barrier|flood gate", false},
    {"sacs-sable", "securite", "sac de sable|sacs de sable|sandbag", false},
    {"pompe-relevage", "securite", "pompe de relevage|pompe vide-cave|pompe d'évacuation|sump pump", false},
    {"coffre-fort", "securite", "coffre-fort|coffre fort|safe box|home safe|fireproof safe", false},
    {"coffre-armes", "securite", "", false},
    {"radio", "information", "radio|poste radio|radio à piles|transistor", false},
    {"talkie-walkie", "information", "talkie-walkie|talkie|walkie-talkie|walkie talkie|two-way radio|pmr446", false},
    {"telephone-secours", "information", "téléphone de secours|téléphone portable de secours|vieux téléphone|spare phone|backup phone|emergency phone", false},
    {"boussole", "information", "boussole|compass", false},
    {"carte-papier", "information", "carte papier|carte routière|carte topographique|carte de randonnée|atlas routier|paper map|road map|topographic map", false},
    {"porte-cartes", "information", "porte-carte|pochette à carte|map case|map holder", false},
    {"gps-randonnee", "information", "gps|gps de randonnée|gps randonnée|handheld gps", false},
    {"jumelles", "information", "jumelles|longue-vue|binoculars", false},
    {"carnet-crayon", "information", "carnet|crayon|bloc-notes|stylo|notebook|pencil|notepad", false},
    {"box-internet", "information", "box internet|box adsl|box fibre|box wifi|modem|internet box|broadband router", false},
    {"ordinateur-portable", "information", "ordinateur portable|pc portable|laptop|notebook computer", false},
    {"ordinateur-fixe", "information", "ordinateur fixe|ordinateur de bureau|ordinateur|pc fixe|desktop computer|computer", false},
    {"couteau", "outils", "couteau|canif|couteau de poche|knife|pocket knife", false},
    {"pince-multifonction", "outils", "pince multifonction|pince multi-outils|outil multifonction|multitool|multi-tool", false},
    {"ruban-adhesif", "outils", "ruban adhésif|adhésif|chatterton|duct tape|gaffer tape|masking tape|tape", false},
    {"cordelette", "outils", "cordelette|paracorde|ficelle|corde|paracord|rope|cord", false},
    {"corde-escalade", "outils", "corde d'escalade|corde dynamique|corde de rappel|climbing rope", false},
    {"baudrier", "outils", "baudrier|harnais d'escalade|climbing harness|harness", false},
    {"boite-a-outils", "outils", "boîte à outils|caisse à outils|outils|toolbox|tool box|tool kit|tools", false},
    {"pelle", "outils", "pelle|pelle pliante|shovel|spade", false},
    {"pioche", "outils", "pioche|pickaxe|pick axe", false},
    {"hache", "outils", "hache|hatchet|axe", false},
    {"merlin-coins", "outils", "merlin|coins à fendre|masse|splitting maul|splitting wedge", false},
    {"scie", "outils", "scie|scie à bois|saw|hacksaw", false},
    {"scie-pliante", "outils", "scie pliante|scie de poche|folding saw|pocket saw", false},
    {"pied-de-biche", "outils", "pied-de-biche|pied de biche|crowbar|pry bar|wrecking bar", false},
    {"kit-voiture", "outils", "kit de sécurité voiture|kit voiture|car emergency kit|roadside emergency kit|car kit", true},
    {"copies-papiers", "papiers", "copies des papiers|photocopies|copies of documents", false},
    {"argent-liquide", "papiers", "argent liquide|espèces|billets|cash", false},
    {"double-cles", "papiers", "double des clés|double de clés|spare keys|spare key", false},
    {"carte-identite", "papiers", "carte d'identité|identity card|id card", true},
    {"passeport", "papiers", "passeport|passport", true},
    {"permis-conduire", "papiers", "permis de conduire|driving licence|driver's license", true},
    {"permis-chasse", "papiers", "permis de chasse|hunting licence|hunting license", true},
    {"livret-famille", "papiers", "livret de famille|family record book", false},
    {"carnet-sante", "papiers", "carnet de santé|carnet de vaccination|vaccination record|health record", false},
    {"justificatif-domicile", "papiers", "justificatif de domicile|proof of address", true},
    {"jeux-livres", "bebes", "jeux|jouets|livre|jeu de société|toys|book|board game", false},
    {"jeu-de-cartes", "bebes", "jeu de cartes|cartes à jouer|playing cards|deck of cards", false},
    {"doudou", "bebes", "doudou|peluche|nounours|cuddly toy|soft toy|teddy", false},
    {"lait-infantile", "bebes", "lait infantile|lait bébé|lait maternisé|infant formula|baby formula|formula milk", true},
    {"petits-pots", "bebes", "petit pot|petits pots|pots bébé|purée bébé|baby food", true},
    {"couches", "bebes", "couche|nappy|nappies|diaper", false},
    {"lingettes", "bebes", "lingette|wipes|wet wipes|baby wipes", false},
    {"biberon", "bebes", "biberon|baby bottle|feeding bottle", false},
    {"tetine", "bebes", "tétine|tetine|sucette|dummy|pacifier", false},
    {"porte-bebe", "bebes", "porte-bébé|porte bébé|porte-bebe|écharpe de portage|baby carrier|baby sling", false},
    {"nourriture-animaux", "animaux", "nourriture pour animaux|nourriture animaux|croquettes|pâtée|pet food|dog food|cat food", true},
    {"caisse-transport", "animaux", "caisse de transport|panier de transport|cage de transport|pet carrier|cat carrier|dog crate", false},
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
    {"detecteur-chaleur", "securite", "détecteur de chaleur|heat detector|heat alarm", true},
    {"detecteur-gaz", "securite", "détecteur de gaz|détecteur gaz|gas detector|gas alarm", true},
    {"detecteur-fuite", "securite", "détecteur de fuite|détecteur d'inondation|water leak detector|leak detector|flood sensor", false},
    {"eclairage-detection", "securite", "éclairage à détection|projecteur à détecteur|lampe à détecteur|spot à détection|motion sensor light|security light", false},
    {"serrure", "securite", "serrure|verrou|cylindre de serrure|door lock|deadbolt|lock", false},
    {"fixation-meubles", "securite", "fixation des meubles|fixation murale|équerre anti-basculement|anti-tip strap|furniture strap|furniture anchor", false},
    {"barre-appui", "securite", "barre d'appui|barre de maintien|grab bar|grab rail", false},
    {"clapet-anti-retour", "securite", "clapet anti-retour|clapet antiretour|backflow valve|non-return valve|check valve", false},
    {"differentiel", "maison", "", false},
    {"parafoudre", "maison", "", false},
    {"borne-recharge", "energie", "borne de recharge|prise renforcée|wallbox|ev charger|charging station", false},
    {"testeur-tension", "outils", "testeur de tension|vérificateur d'absence de tension|multimètre|voltage tester|multimeter", false},
    {"chauffage-appoint", "chauffage", "", false},
    {"cuve-fioul", "maison", "", false},
    {"cuve-gaz-aerienne", "maison", "", false},
    {"cuve-gaz-enterree", "maison", "", false},
    {"climatiseur", "chauffage", "", false},
    {"lave-linge", "maison", "", false},
    {"seche-linge", "maison", "", false},
    {"lave-vaisselle", "maison", "", false},
    {"litiere", "animaux", "litière|litiere|cat litter|litter box", false},
    {"niche", "animaux", "niche|kennel|dog kennel|doghouse", false},
    {"kit-solaire", "energie", "kit solaire|kit photovoltaïque|solar kit|solar power kit", false},
    {"batterie-12v", "energie", "batterie 12v|batterie 12 v|batterie de voiture|batterie auxiliaire|car battery|12v battery|leisure battery|deep cycle battery", false},
    {"eolienne", "energie", "éolienne|eolienne|wind turbine", false},
    {"booster-batterie", "energie", "booster de batterie|booster batterie|câbles de démarrage|booster|jump starter|jumper cables|jump leads", false},
    {"lampe-petrole", "eclairage", "lampe à pétrole|lampe tempête|oil lamp|kerosene lamp|hurricane lamp|paraffin lamp", false},
    {"petrole-lampant", "eclairage", "pétrole lampant|pétrole|kérosène|kerosene|paraffin|lamp oil", false},
    {"pierre-feu", "eclairage", "pierre à feu|firesteel|fire steel|ferro rod|ferrocerium", false},
    {"allume-feu", "eclairage", "allume-feu|allume feu|firelighters|fire starter|firestarter", false},
    {"briquet-tempete", "eclairage", "briquet tempête|briquet tempete|windproof lighter|storm lighter", false},
    {"filtre-gravite", "eau", "filtre à gravité|filtre gravitaire|fontaine filtrante|gravity filter", false},
    {"paille-filtrante", "eau", "paille filtrante|paille filtre|filter straw|water filter straw", false},
    {"sterilisateur-uv", "eau", "stérilisateur uv|stylo uv|uv sterilizer|uv steriliser|uv water purifier|uv pen", false},
    {"citerne-souple", "eau", "citerne souple|réservoir souple|water bladder|collapsible water tank|bladder tank", false},
    {"poche-baignoire", "eau", "poche de baignoire|réservoir de baignoire|bathtub bladder|bathtub water storage", false},
    {"pompe-manuelle", "eau", "pompe manuelle|pompe à main|pompe à eau manuelle|hand pump", false},
    {"seaux-alimentaires", "conservation", "seau alimentaire|seaux alimentaires|seau hermétique|food-grade bucket|food grade bucket", false},
    {"moulin-cereales", "conservation", "moulin à céréales|moulin à grains|moulin à farine|grain mill|flour mill", false},
    {"sterilisateur-bocaux", "conservation", "stérilisateur à bocaux|stérilisateur|bocaux|bocal|canning jars|pressure canner|water bath canner|mason jar", false},
    {"deshydrateur", "conservation", "déshydrateur|food dehydrator|dehydrator", false},
    {"machine-sous-vide", "conservation", "machine sous vide|machine sous-vide|mise sous vide|vacuum sealer|vacuum packer", false},
    {"cocotte-fonte", "cuisine", "cocotte en fonte|cocotte|faitout en fonte|dutch oven|cast iron pot|cast-iron pot", false},
    {"marmite-norvegienne", "cuisine", "marmite norvégienne|cuiseur passif|hay box|haybox|thermal cooker|retained heat cooker", false},
    {"rechaud-bois", "cuisine", "réchaud à bois|rocket stove|twig stove|wood camping stove", false},
    {"four-solaire", "cuisine", "four solaire|cuiseur solaire|solar oven|solar cooker", false},
    {"barbecue", "cuisine", "barbecue|plancha|bbq|grill", false},
    {"charbon-bois", "cuisine", "charbon de bois|charbon|briquettes de charbon|charcoal", false},
    {"bouillotte", "chaleur", "bouillotte|hot water bottle|hot-water bottle", false},
    {"tapis-sol", "chaleur", "tapis de sol|matelas de camping|matelas gonflable|sleeping mat|sleeping pad|camping mat|roll mat", false},
    {"sac-bivouac", "chaleur", "sac de bivouac|sursac|bivy bag|bivvy bag|bivouac bag|bivy sack", false},
    {"hamac", "chaleur", "hamac|hammock", false},
    {"moustiquaire", "chaleur", "moustiquaire|mosquito net", false},
    {"trousse-trauma", "sante", "trousse trauma|trousse de traumatologie|trousse hémorragie|kit hémorragie|trauma kit|ifak", true},
    {"pansements-hemostatiques", "sante", "pansement hémostatique|pansements hémostatiques|gaze hémostatique|hemostatic gauze|hemostatic dressing|haemostatic dressing", true},
    {"attelle", "sante", "attelle|splint", false},
    {"sels-rehydratation", "sante", "sels de réhydratation|soluté de réhydratation|réhydratation orale|oral rehydration salts|rehydration salts", true},
    {"complements-vitamines", "sante", "vitamines|multivitamines|complément alimentaire|compléments alimentaires|vitamins|multivitamin|supplements", true},
    {"oxymetre", "sante", "oxymètre|oxymètre de pouls|saturomètre|pulse oximeter|oximeter", false},
    {"tensiometre", "sante", "tensiomètre|blood pressure monitor|blood pressure cuff|sphygmomanometer", false},
    {"gants-nitrile", "sante", "gants nitrile|gants en nitrile|gants jetables|gants d'examen|nitrile gloves|disposable gloves|latex gloves", false},
    {"kit-dentaire", "sante", "kit dentaire|trousse dentaire|ciment dentaire|dental kit|dental first aid|dental repair kit", false},
    {"tire-tique", "sante", "tire-tique|tire tique|crochet à tiques|tick remover|tick tweezers", false},
    {"repulsif-insectes", "sante", "répulsif|anti-moustique|anti-moustiques|insect repellent|mosquito repellent|bug spray|repellent", true},
    {"manuel-secourisme", "sante", "manuel de secourisme|guide de secourisme|guide de premiers secours|first aid manual|first aid book", false},
    {"civiere", "sante", "civière|civiere|brancard|stretcher", false},
    {"sacs-hygieniques", "hygiene", "sacs hygiéniques|sac hygiénique|sacs pour toilettes|sacs absorbants|toilet waste bags|human waste bags", false},
    {"douche-solaire", "hygiene", "douche solaire|douche de camping|solar shower|camping shower", false},
    {"lessive-manuelle", "hygiene", "lessiveuse manuelle|laveuse manuelle|planche à laver|washboard|hand washing machine", false},
    {"bottes-waders", "securite", "bottes de pêche|bottes en caoutchouc|bottes|cuissardes|waders|wellington boots|wellies|rubber boots", false},
    {"gilet-sauvetage", "securite", "gilet de sauvetage|brassière de sauvetage|life jacket|lifejacket|life vest", false},
    {"embarcation-gonflable", "securite", "bateau gonflable|canot gonflable|kayak gonflable|embarcation|inflatable boat|inflatable kayak|dinghy", false},
    {"malle-securite", "securite", "malle de sécurité|malle métallique verrouillable|malle|lockable trunk|security trunk", false},
    {"coffre-enterre", "securite", "coffre enterré|cache enterrée|buried cache|underground safe|buried storage", false},
    {"cachette", "securite", "cachette|planque|cache secrète|hiding place|secret stash", false},
    {"tube-cache", "securite", "tube de cache|tube cache|cache tube|burial tube", false},
    {"sac-faraday", "securite", "sac faraday|cage de faraday|pochette faraday|faraday bag|faraday cage|faraday pouch", false},
    {"masque-gaz", "securite", "masque à gaz|masque respiratoire intégral|respirateur|cartouche filtrante|gas mask|respirator|full face respirator", false},
    {"combinaison-protection", "securite", "combinaison de protection|combinaison jetable|combinaison intégrale|hazmat suit|protective suit|coverall|disposable coverall", false},
    {"lunettes-protection", "securite", "lunettes de protection|lunettes de sécurité|safety glasses|safety goggles|goggles", false},
    {"protections-auditives", "securite", "casque antibruit|casque anti-bruit|protection auditive|ear defenders|earmuffs|ear muffs|hearing protection", false},
    {"bouchons-oreilles", "securite", "bouchons d'oreille|bouchons anti-bruit|earplugs|ear plugs", false},
    {"casque-protection", "securite", "casque de protection|casque de chantier|casque|helmet|hard hat", false},
    {"dosimetre", "securite", "dosimètre|compteur geiger|détecteur de radiations|geiger counter|dosimeter|radiation detector", false},
    {"alarme-autonome", "securite", "alarme autonome|alarme sans fil|système d'alarme|alarme|sirène|alarm system|burglar alarm|intruder alarm", false},
    {"alarme-mecanique", "securite", "alarme mécanique|alarme de porte|alarme à déclenchement|door alarm|door stop alarm|tripwire alarm", false},
    {"camera-surveillance", "securite", "caméra de surveillance|caméra|camera|security camera|cctv", false},
    {"vision-nocturne", "securite", "vision nocturne|lunettes de vision nocturne|caméra thermique|night vision|thermal camera|thermal imager", false},
    {"volets-barreaux", "securite", "volets|volet roulant|barreaux|grilles de fenêtre|shutters|window bars|security grilles", false},
    {"cadenas", "securite", "cadenas|padlock", false},
    {"chaines", "securite", "chaîne|chaine|chain", false},
    {"antivol", "securite", "antivol|antivol vélo|antivol de volant|bike lock|u-lock|cable lock|steering wheel lock", false},
    {"boite-a-cle", "securite", "boîte à clé|boite à clé|key safe|key lock box|key box|lockbox", false},
    {"arme-longue", "securite", "", false},
    {"arme-poing", "securite", "", false},
    {"munitions", "securite", "", false},
    {"arc-arbalete", "securite", "", false},
    {"aerosol-defense", "securite", "", true},
    {"lance-pierre", "securite", "", false},
    {"antenne-lora", "information", "antenne lora|lora antenna", false},
    {"noeud-lora", "information", "lora|sensecap", false},
    {"smartphone-tout-en-un", "information", "smartphone tarvik|all-in-one smartphone", false},
    {"pack-radio-operateur", "information", "pack operator tarvik|tarvik operator pack|pack radio tarvik|pochette tarvik|tarvik radio pack", false},
    {"ssd-programme", "information", "ssd tarvik|tarvik ssd|tarvik sur ssd", false},
    {"telephone-satellite", "information", "téléphone satellite|téléphone satellitaire|satellite phone|sat phone|satphone", false},
    {"balise-detresse", "information", "balise de détresse|balise plb|personal locator beacon|rescue beacon|plb|epirb", true},
    {"radio-cb", "information", "radio cb|poste cb|cibi|cb radio|citizen band", false},
    {"radio-amateur", "information", "radio amateur|radioamateur|émetteur-récepteur|ham radio|amateur radio|transceiver", false},
    {"recepteur-ondes-courtes", "information", "récepteur ondes courtes|récepteur à ondes courtes|poste ondes courtes|shortwave radio|shortwave receiver|world band radio", false},
    {"antenne-radio", "information", "antenne radio|antenne filaire|antenne|antenna|aerial|long wire antenna", false},
    {"megaphone", "information", "mégaphone|megaphone|porte-voix|bullhorn|loudhailer", false},
    {"disque-sauvegarde", "information", "disque dur externe|disque de sauvegarde|clé usb|external hard drive|backup drive|hard drive|usb stick|usb flash drive", false},
    {"liseuse", "information", "liseuse|e-reader|ereader|e-book reader", false},
    {"routeur-local", "information", "routeur local|routeur|point d'accès wifi|serveur local|router|wifi router|mesh router", false},
    {"miroir-signalisation", "information", "miroir de signalisation|miroir de signalement|héliographe|signal mirror|heliograph", false},
    {"couteau-survie", "outils", "couteau de survie|couteau de chasse|survival knife|fixed blade knife|bushcraft knife", false},
    {"machette", "outils", "machette|machete", false},
    {"kit-survie", "outils", "kit de survie|kit survie|trousse de survie|survival kit", false},
    {"batons-marche", "outils", "bâtons de marche|bâton de marche|bâtons de randonnée|trekking poles|walking poles|hiking poles", false},
    {"kit-peche", "outils", "kit de pêche|canne à pêche|matériel de pêche|hameçons|fishing kit|fishing rod|fishing line|fish hooks", false},
    {"pierre-aiguiser", "outils", "pierre à aiguiser|aiguiseur|affûteur|sharpening stone|whetstone|knife sharpener", false},
    {"tronconneuse", "outils", "tronçonneuse|tronconneuse|chainsaw|chain saw", false},
    {"visseuse", "outils", "visseuse|perceuse|drill|cordless drill|power drill", false},
    {"escabeau", "outils", "escabeau|marchepied|step ladder|stepladder|step stool", false},
    {"echelle-simple", "outils", "échelle|échelle simple|échelle droite|ladder", false},
    {"echelle-telescopique", "outils", "échelle télescopique|telescopic ladder|telescoping ladder|extension ladder", false},
    {"sangles", "outils", "sangle|sangles à cliquet|sandow|tendeur|ratchet strap|tie-down strap|bungee cord|strap", false},
    {"kit-couture", "outils", "kit de couture|nécessaire de couture|fil et aiguille|sewing kit|needle and thread", false},
    {"outils-jardin", "outils", "outils de jardin|outils de jardinage|bêche|râteau|binette|sécateur|garden tools|gardening tools|rake|hoe|pruners", false},
    {"bacs-culture", "outils", "bac de culture|bacs de culture|jardinière|potager surélevé|carré potager|raised bed|planter|grow bag", false},
    {"mini-serre", "outils", "mini-serre|mini serre|serre|châssis de culture|greenhouse|cold frame|propagator", false},
    {"composteur", "outils", "composteur|compost|lombricomposteur|wormery", false},
    {"arrosoir", "outils", "arrosoir|tuyau d'arrosage|watering can|garden hose", false},
    {"brouette", "outils", "brouette|wheelbarrow", false},
    {"ruche", "outils", "ruche|apiculture|beehive|hive|beekeeping", false},
    {"voiture", "outils", "", false},
    {"velo", "outils", "vélo|velo|bicyclette|vtt|bike|bicycle", false},
    {"remorque-velo", "outils", "remorque vélo|remorque de vélo|remorque à vélo|carriole|bike trailer|bicycle trailer", false},
    {"chariot-pliant", "outils", "chariot pliant|chariot de transport|diable|folding cart|folding wagon|hand truck|trolley", false},
    {"pompe-siphon", "outils", "pompe à siphon|pompe de transfert|siphon|siphon pump|transfer pump", false},
    {"chaines-neige", "outils", "chaînes à neige|chaînes neige|chaussettes à neige|snow chains|snow socks|tire chains|tyre chains", false},
    {"trousse-animaux", "animaux", "trousse de secours animaux|trousse pour animaux|trousse vétérinaire|pet first aid kit|vet kit", false},
    {"poules", "animaux", "poule|poulailler|chickens|hens|chicken coop|laying hens", false},
    {"clapier", "animaux", "clapier|lapin|rabbit hutch|hutch|rabbits", false},
    {"fut-etanche", "maison", "", false},
    {"caisse-etanche", "maison", "", false},
    {"caisse-metallique", "maison", "", false},
    {"caisse-rangement", "maison", "", false},
    {"etageres-reserves", "maison", "", false},
    {"cles-coupure", "maison", "", false},
    {"concentrateur-oxygene", "sante", "concentrateur d'oxygène|bouteille d'oxygène|oxygène|oxygen concentrator|oxygen tank|oxygen", false},
    {"appareil-ppc", "sante", "appareil ppc|ppc|appareil d'apnée du sommeil|cpap|cpap machine|sleep apnea machine", false},
    {"lentilles-contact", "sante", "lentilles de contact|lentilles souples|solution pour lentilles|contact lenses|contact lens|lens solution", true},
    {"creme-solaire", "sante", "crème solaire|écran solaire|protection solaire|sunscreen|sun cream|suncream|sunblock", true},
    {"chapeau-soleil", "sante", "chapeau de soleil|chapeau|casquette|sun hat|wide-brimmed hat|hat", false},
    {"lunettes-soleil", "sante", "lunettes de soleil|sunglasses", false},
    {"bouteille-isotherme", "cuisine", "bouteille isotherme|bouteille thermos|gourde isotherme|insulated bottle|vacuum flask|flask", false},
    {"thermometre-frigo", "conservation", "thermomètre frigo|thermomètre de réfrigérateur|thermomètre congélateur|fridge thermometer|freezer thermometer", false},
    {"stabilisateur-carburant", "energie", "stabilisateur de carburant|stabilisateur carburant|additif carburant|fuel stabilizer|fuel stabiliser", true},
    {"kit-crevaison", "outils", "kit de crevaison|kit anti-crevaison|bombe anti-crevaison|rustines|tyre repair kit|tire repair kit|puncture repair kit|puncture kit", true},
    {"kit-reparation", "outils", "kit de réparation|nécessaire de réparation|colle forte|colliers de serrage|repair kit|glue|zip ties|cable ties", false},
    {"lampe-stroboscopique", "securite", "lampe stroboscopique|stroboscope|strobe light", false},
    {"fusees-detresse", "securite", "fusée de détresse|fusées de détresse|feu de détresse|distress flare|road flare|flare", true},
    {"panneau-signalisation", "securite", "triangle de signalisation|triangle de présignalisation|panneau de signalisation|warning triangle|road triangle", false},
    {"sacs-zip-aluminium", "conservation", "sachet mylar|sachets mylar|sac mylar|sachet aluminium|sac zip|sachet zip|mylar bag|zip bag", false},
    {"bassine-pliable", "hygiene", "bassine|cuvette|seau pliable|collapsible bowl|collapsible bucket|wash basin|washing-up bowl", false},
    {"barometre", "information", "baromètre|station météo|barometer|weather station", false},
    {"montre-aiguilles", "information", "montre à aiguilles|montre mécanique|montre|wristwatch|analogue watch|analog watch|watch", false},
    {"loupe-fresnel", "eclairage", "loupe de fresnel|lentille de fresnel|loupe|fresnel lens|magnifying glass|fresnel", false},
    {"cafe", "vivres", "café|cafe|café soluble|coffee|instant coffee", true},
    {"the", "vivres", "thé|tisane|infusion|tea|herbal tea", true},
    {"chocolat", "vivres", "chocolat|cacao|chocolate|cocoa", true},
    {"nouilles-instantanees", "vivres", "nouilles|ramen|instant noodles|noodles", true},
    {"pansements", "sante", "pansement|compresse|sparadrap|antiseptique|bandage|plaster|gauze", true},
    {"lessive", "hygiene", "lessive|détergent|laundry detergent|washing powder", false},
    {"liquide-vaisselle", "hygiene", "liquide vaisselle|liquide-vaisselle|produit vaisselle|dish soap|washing-up liquid|dishwashing liquid", false},
    {"sciure", "hygiene", "sciure|copeaux de bois|sawdust|wood shavings", false},
    {"alcool-bruler", "cuisine", "alcool à brûler|alcool ménager|alcool|methylated spirits|denatured alcohol|meths", false},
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
