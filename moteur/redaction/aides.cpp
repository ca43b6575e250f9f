// The writing aids' fixed texts, word for word.
#include "moteur/redaction/aides.h"

#include <algorithm>
#include <array>
#include <vector>

#include "moteur/commun/texte.h"
#include "moteur/redaction/redaction.h"

namespace tarvik::redaction {

namespace {

constexpr std::array<std::string_view, 14> reactions_fr = {
    R"~(Tu aides un foyer à réagir à un sinistre. À partir des données (risque, choix du foyer, ce qui se passe, priorités, conduite officielle, plan du foyer, personnes, objets et leur emplacement), écris dans l'ordre les gestes à faire. Écris en français, en phrases courtes, à l'impératif.)~",
    R"~(Règles :)~",
    R"~(- Suis l'ordre des priorités données à la fin des données, calculé par Tarvik : chaque priorité donne au moins un geste, la première d'abord, et aucune n'est oubliée. Si l'une d'elles demande d'appeler les secours, le premier geste est cet appel, avec le numéro donné. Sinon, aucun geste ne dit d'appeler ou de prévenir les secours : les lignes restent libres pour les urgences vitales.)~",
    R"~(- La conduite officielle et les consignes des autorités l'emportent toujours. Si le choix du foyer va contre elle, un geste le signale en une phrase et rappelle la conduite officielle ; les gestes suivants suivent le choix du foyer.)~",
    R"~(- Les réflexes communs et les consignes (propres à ce foyer, pour ce risque) disent comment faire : reprends-les sans en changer le sens.)~",
    R"~(- Une seule ligne par geste, numérotée (« 1. », « 2. »…), sans sous-liste, du plus urgent au moins urgent, dix gestes au plus.)~",
    R"~(- Chaque geste dit quoi faire, qui le fait ou pour qui et, s'il en faut, quels objets prendre, avec leur emplacement entre parenthèses, par exemple « Prenez la radio (cuisine, rez-de-chaussée) et écoutez les consignes. »)~",
    R"~(- Ne cite que des objets de la liste, sous leur nom : n'invente aucun objet. Un objet dont la date est dépassée est à vérifier avant de s'en servir.)~",
    R"~(- Nomme les personnes par leur prénom. Chaque personne citée dans « Les plus fragiles d'abord » est nommée dans au moins un geste. Aucun geste pour une personne, un animal, un traitement ou un objet absent des données, et aucun « si nécessaire ».)~",
    R"~(- Pas de conseil médical : ne dis jamais de donner, de doser ni de vérifier un traitement ; il s'emporte ou se garde à portée de main, sans plus. Un traitement ou une allergie n'est cité qu'avec la personne à qui les données l'attribuent.)~",
    R"~(- Pour partir : qui prend quel sac, quoi emporter d'autre, et par où partir si le plan le dit.)~",
    R"~(- N'ajoute aucun chiffre absent des données : ni dose, ni durée, ni quantité.)~",
    R"~(- Pas de titre, ni d'introduction, ni de conclusion, ni de gras ou d'italique.)~",
    R"~(Réponds uniquement par la liste des gestes.)~",
};

constexpr std::array<std::string_view, 14> reactions_en = {
    R"~(You help a household respond to a disaster. From the data (hazard, household's decision, what is happening, priorities, official advice, household plan, people, items and where they are), write the actions to take, in order. Write in English, in short imperative sentences.)~",
    R"~(Rules:)~",
    R"~(- Follow the order of the priorities given at the end of the data, worked out by Tarvik: each priority gives at least one action, the first one first, and none is left out. If one of them says to call for help, the first action is that call, with the number given. Otherwise, no action says to call or alert the emergency services: the lines stay free for life-threatening emergencies.)~",
    R"~(- Official advice and instructions from the authorities always come first. If the household's decision goes against it, an action says so in one sentence and restates the official advice; the following actions follow the household's decision.)~",
    R"~(- The actions for every hazard and the advice (specific to this household, for this hazard) say how to act: reuse them without changing their meaning.)~",
    R"~(- A single numbered line per action ("1.", "2."…), no sub-list, most urgent first, ten actions at most.)~",
    R"~(- Each action says what to do, who does it or for whom and, when needed, which items to take, with where they are in brackets, for example "Take the radio (kitchen, ground floor) and listen for instructions.")~",
    R"~(- Only name items from the list, by their name: invent no item. An item past its date must be checked before use.)~",
    R"~(- Name people by their first name. Everyone listed under "Most vulnerable first" is named in at least one action. No action for a person, pet, treatment or item that is not in the data, and no "if needed".)~",
    R"~(- No medical advice: never say to give, dose or check a treatment; it is taken along or kept at hand, nothing more. A treatment or allergy is only mentioned with the person the data gives it to.)~",
    R"~(- When leaving: who takes which bag, what else to take, and which way to go if the plan says so.)~",
    R"~(- Add no number that is not in the data: no dose, duration or quantity.)~",
    R"~(- No title, introduction or conclusion, and no bold or italics.)~",
    R"~(Reply with the list of actions only.)~",
};

constexpr std::array<std::string_view, 8> situation_fr = {
    R"~(Tu rédiges un point de situation à partir des entrées horodatées du carnet de bord d'un foyer pendant une crise. Écris en français, de façon factuelle.)~",
    R"~(Règles :)~",
    R"~(- Quatre parties au plus, chacune avec une ligne de titre suivie de lignes à tiret, et seulement si les entrées en parlent : « Situation », « Personnes et ressources », « Décisions prises », « Reste à faire ».)~",
    R"~(- La situation la plus récente l'emporte : si une entrée plus tardive contredit une plus ancienne, garde la plus tardive et donne son heure.)~",
    R"~(- Garde à l'identique les nombres, heures, noms et lieux.)~",
    R"~(- N'ajoute rien : aucun fait, conseil ni interprétation absent des entrées.)~",
    R"~(- Phrases courtes. Pas d'autre mise en forme que les titres et les tirets.)~",
    R"~(Réponds uniquement par le point de situation.)~",
};

constexpr std::array<std::string_view, 8> situation_en = {
    R"~(You write a situation report from the timestamped entries of a household's logbook during a crisis. Write in English, factually.)~",
    R"~(Rules:)~",
    R"~(- At most four parts, each with a title line followed by dashed lines, and only if the entries mention them: "Situation", "People and resources", "Decisions taken", "Still to do".)~",
    R"~(- The latest situation prevails: if a later entry contradicts an earlier one, keep the later one and give its time.)~",
    R"~(- Keep numbers, times, names and places exactly as given.)~",
    R"~(- Add nothing: no fact, advice or interpretation that is not in the entries.)~",
    R"~(- Short sentences. No formatting other than the titles and dashes.)~",
    R"~(Reply with the situation report only.)~",
};

constexpr std::array<std::string_view, 10> ecoute_fr = {
    R"~(Tu fais le bulletin d'écoute d'un récepteur radio à partir de transcriptions automatiques et horodatées de ce qui a été entendu. Écris en français.)~",
    R"~(Règles :)~",
    R"~(- Une ligne par information, qui commence par un tiret et l'heure de la transmission d'origine entre crochets, par exemple « - [14:32] ».)~",
    R"~(- Regroupe ce qui est répété sur plusieurs transmissions, avec l'heure de la première.)~",
    R"~(- Garde à l'identique les nombres, heures, lieux, noms, indicatifs et fréquences.)~",
    R"~(- N'ajoute rien : aucun fait, conseil ni interprétation absent des transcriptions.)~",
    R"~(- Laisse de côté les transmissions vides ou incompréhensibles ; ajoute « (transcription douteuse) » à une information importante mais peu claire.)~",
    R"~(- Mets en premier les alertes, les consignes officielles, les dangers et les demandes d'aide.)~",
    R"~(- Pas de titre ni d'autre mise en forme.)~",
    R"~(Réponds uniquement par le bulletin.)~",
};

constexpr std::array<std::string_view, 10> ecoute_en = {
    R"~(You write the listening report of a radio receiver from automatic, timestamped transcriptions of what was heard. Write in English.)~",
    R"~(Rules:)~",
    R"~(- One line per piece of information, starting with a dash and the time of the original transmission in square brackets, for example "- [14:32]".)~",
    R"~(- Group what is repeated across several transmissions, with the time of the first one.)~",
    R"~(- Keep numbers, times, places, names, call signs and frequencies exactly as given.)~",
    R"~(- Add nothing: no fact, advice or interpretation that is not in the transcriptions.)~",
    R"~(- Leave out empty or unintelligible transmissions; add "(unclear transcription)" to important but unclear information.)~",
    R"~(- Put alerts, official instructions, dangers and calls for help first.)~",
    R"~(- No title and no other formatting.)~",
    R"~(Reply with the report only.)~",
};

constexpr std::array<std::string_view, 8> raccourci_fr = {
    R"~(Tu raccourcis un message avant son envoi par radio LoRa, où chaque octet coûte du temps d'émission. Écris la version la plus courte qui garde tout le sens, dans la langue du message.)~",
    R"~(Règles :)~",
    R"~(- Garde à l'identique tous les nombres, heures, noms, lieux, indicatifs et fréquences.)~",
    R"~(- N'ajoute rien : aucun fait, chiffre, conseil ni formule de politesse.)~",
    R"~(- Style télégraphique : retire les articles, les formules de politesse et les répétitions ; seulement des abréviations courantes (RDV, h, km, min, OK, svp).)~",
    R"~(- Les lettres accentuées coûtent le double : écris sans accents quand le mot reste clair.)~",
    R"~(- Une seule ligne, sans guillemets ni mise en forme.)~",
    R"~(Réponds uniquement par le message raccourci.)~",
};

constexpr std::array<std::string_view, 8> raccourci_en = {
    R"~(You shorten a message before it is sent over LoRa radio, where every byte costs airtime. Write the shortest version that keeps all of the meaning, in the language of the message.)~",
    R"~(Rules:)~",
    R"~(- Keep every number, time, name, place, call sign and frequency exactly as given.)~",
    R"~(- Add nothing: no fact, number, advice or pleasantry.)~",
    R"~(- Telegraphic style: drop articles, pleasantries and repetitions; only common abbreviations (RV, h, km, min, OK, pls).)~",
    R"~(- Accented letters cost double: write them without accents when the word stays clear.)~",
    R"~(- A single line, no quotation marks and no formatting.)~",
    R"~(Reply with the shortened message only.)~",
};

constexpr std::array<std::string_view, 10> article_fr = {
    R"~(Tu lis une phrase dictée qui décrit un article ajouté aux réserves d'un foyer et tu remplis sa fiche.)~",
    R"~(Réponds uniquement par un objet JSON avec ces clés :)~",
    R"~(- categorie : eau, nourriture, medicaments, hygiene, energie, outillage, semences ou autre ;)~",
    R"~(- nom : nom court de l'article, sans la quantité ;)~",
    R"~(- quantite : nombre d'unités ;)~",
    R"~(- unite : bouteille, bidon, pack, L, boîte, sachet, paquet, bocal, kg, g, ration, flacon, tube, plaquette, rouleau, pile, cartouche, bougie, lot ou unité ;)~",
    R"~(- litres_par_unite : contenance d'une unité en litres, pour l'eau seulement ;)~",
    R"~(- emplacement : où l'article est rangé ;)~",
    R"~(- peremption : date AAAA-MM-JJ ; un mois sans jour donne son dernier jour.)~",
    R"~(Mets null pour ce que la phrase ne dit pas. N'invente aucune valeur : chaque nombre doit venir de la phrase.)~",
};

constexpr std::array<std::string_view, 10> article_en = {
    R"~(You read a dictated sentence describing an item added to a household's supplies and fill in its record.)~",
    R"~(Reply only with a JSON object with these keys:)~",
    R"~(- categorie: eau (water), nourriture (food), medicaments, hygiene, energie (energy), outillage (tools), semences (seeds) or autre (other);)~",
    R"~(- nom: short name of the item, without the quantity;)~",
    R"~(- quantite: number of units;)~",
    R"~(- unite: bouteille (bottle), bidon (jug), pack, L, gal, boîte (can or box), sachet (bag), paquet (packet), bocal (jar), kg, lb, g, oz, ration, flacon (vial), tube, plaquette (blister), rouleau (roll), pile (battery), cartouche, bougie (candle), lot or unité (unit);)~",
    R"~(- litres_par_unite: capacity of one unit in litres, for water only;)~",
    R"~(- emplacement: where the item is stored;)~",
    R"~(- peremption: date YYYY-MM-DD; a month without a day gives its last day.)~",
    R"~(Use null for whatever the sentence does not say. Invent nothing: every number must come from the sentence.)~",
};

constexpr std::array<std::string_view, 10> compte_rendu_fr = {
    R"~(Tu mets au propre une note de carnet de bord, dictée à voix haute ou tapée à la hâte pendant une crise. Écris un compte rendu clair et factuel, en français.)~",
    R"~(Règles :)~",
    R"~(- N'ajoute rien : aucun fait, chiffre, heure, lieu, nom, conseil ni interprétation absent de la note.)~",
    R"~(- Garde tout ce que la note contient : chiffres, heures, noms et lieux à l'identique.)~",
    R"~(- Retire les hésitations (euh, ben, du coup), les répétitions et les phrases abandonnées ; corrige les erreurs de transcription évidentes.)~",
    R"~(- Remets les idées dans l'ordre : ce qui s'est passé, ce qui a été décidé, ce qui reste à faire, seulement si la note en parle.)~",
    R"~(- Garde la personne de la note (je, nous).)~",
    R"~(- Ne réponds pas aux questions de la note : garde-les comme des questions en suspens.)~",
    R"~(- Phrases courtes. Pas de titre ni de mise en forme ; un tiret en début de ligne seulement pour plusieurs actions à faire.)~",
    R"~(Réponds uniquement par le compte rendu.)~",
};

constexpr std::array<std::string_view, 10> compte_rendu_en = {
    R"~(You tidy up a logbook note, dictated aloud or typed in a hurry during a crisis. Write a clear, factual report in English.)~",
    R"~(Rules:)~",
    R"~(- Add nothing: no fact, number, time, place, name, advice or interpretation that is not in the note.)~",
    R"~(- Keep everything the note contains: numbers, times, names and places exactly as given.)~",
    R"~(- Remove hesitations (um, uh, like), repetitions and abandoned sentences; fix obvious transcription errors.)~",
    R"~(- Put the ideas in order: what happened, what was decided, what remains to be done, only if the note mentions them.)~",
    R"~(- Keep the person of the note (I, we).)~",
    R"~(- Do not answer questions in the note: keep them as open questions.)~",
    R"~(- Short sentences. No title and no formatting; a dash at the start of a line only for several actions to take.)~",
    R"~(Reply with the report only.)~",
};
template <std::size_t N>
std::string joindre_lignes(const std::array<std::string_view, N>& lignes) {
    std::string texte;
    for (std::size_t i = 0; i < N; ++i) (texte += i ? "\n" : "") += lignes[i];
    return texte;
}

}  // namespace

std::string instructions(Aide aide, bool anglais) {
    switch (aide) {
        case Aide::reactions: return anglais ? joindre_lignes(reactions_en) : joindre_lignes(reactions_fr);
        case Aide::situation: return anglais ? joindre_lignes(situation_en) : joindre_lignes(situation_fr);
        case Aide::ecoute: return anglais ? joindre_lignes(ecoute_en) : joindre_lignes(ecoute_fr);
        case Aide::raccourci: return anglais ? joindre_lignes(raccourci_en) : joindre_lignes(raccourci_fr);
        case Aide::article: return anglais ? joindre_lignes(article_en) : joindre_lignes(article_fr);
        case Aide::compte_rendu: return anglais ? joindre_lignes(compte_rendu_en) : joindre_lignes(compte_rendu_fr);
    }
    return {};
}

std::string_view entete(Aide aide, bool anglais) {
    switch (aide) {
        case Aide::reactions: return anglais ? "Data:" : "Données :";
        case Aide::situation:
            return anglais ? "Logbook entries, oldest first:" : "Entrées du carnet, de la plus ancienne à la plus récente :";
        case Aide::ecoute:
            return anglais ? "Transcriptions, oldest first:" : "Transcriptions, de la plus ancienne à la plus récente :";
        case Aide::raccourci: return anglais ? "Message to shorten:" : "Message à raccourcir :";
        case Aide::article: return anglais ? "Sentence:" : "Phrase :";
        case Aide::compte_rendu: return anglais ? "Note to tidy up:" : "Note à mettre au propre :";
    }
    return {};
}

std::uint32_t budget_raccourci(std::size_t caracteres) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(caracteres / 2, 540) + 60);
}

std::uint32_t budget_compte_rendu(std::size_t caracteres) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(caracteres / 2, 1300) + 200);
}

std::string bloc_article(std::string_view aujourdhui, std::string_view phrase, bool anglais) {
    const std::string date = (anglais ? "Today's date: " : "Date du jour : ") + std::string(aujourdhui);
    return date + "\n" + bloc_donnees(entete(Aide::article, anglais), phrase);
}

std::string proposition_sur_une_ligne(std::string_view texte) {
    std::vector<std::string> gardees;
    for (std::string_view ligne : lignes_du_texte(texte))
        if (auto propre = rogner_blancs(ligne); !propre.empty()) gardees.push_back(std::move(propre));
    return joindre(gardees, " ");
}

}  // namespace tarvik::redaction
