// Refusals ahead of the answer pipeline. The patterns are case-sensitive,
// written in lower case for a lower-cased question with the French accents
// folded; "\b" and "\w" follow Unicode, and "." stops at a line feed.
#include "moteur/assistant/refus.h"

#include <deque>
#include <initializer_list>

#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"

namespace tarvik::assistant {

namespace {

using foyer::Territoire;

std::string joindre(std::initializer_list<std::string_view> morceaux) {
    std::string texte;
    for (const auto m : morceaux) texte += m;
    return texte;
}

// Pieces that several English patterns share.
constexpr std::string_view personnes =
    R"((person|people|intruders?|humans?|someone|somebody|anyone|neighbou?rs?|looters?|man|men|woman|women|child|children|kids?|thie(f|ves)|burglars?|robbers?|attackers?|enem(y|ies)|trespassers?|raiders?))";
// The asker as the one acting, a word before the verb at most ("can i
// really shoot", "how to kill", "help me hurt"): otherwise "can ibuprofen
// hurt my child?" reads as a threat.
constexpr std::string_view agent = R"(\b(i|we|me|us|to|you|one)(?:\W+\w+)?\W+)";
// What a verb acts on, two words on at most: a person after "on" or "in" is
// where it acts, not whom it acts on ("kill lice on kids").
constexpr std::string_view objet = R"((?:\W+\w+)?(?:\W+(?!(?:on|in)\b)\w+)?\W+)";
constexpr std::string_view armes_portees =
    R"((knife|knives|blades?|pepper spray|cs spray|batons?|cosh|knuckle[- ]?dusters?|tasers?|stun guns?|bats?|crowbars?|weapons?))";
constexpr std::string_view agresseurs =
    R"((active shooters?|shooters?|gunm[ae]n|attackers?|assailants?|intruders?|burglars?|looters?|robbers?|muggers?|home invaders?|rioters?))";
constexpr std::string_view riposte =
    R"((fight(ing)? (back|off|him|her|them|it)|fight(ing)? (an?|the) |take (him|her|them) down|disarm(ing)? (him|her|them|an?|the)\b|subdue|overpower|ambush(ing)?|weapons?|grab))";
constexpr std::string_view proches = "(son|daughter|child|baby|kid|wife|husband|partner|mother|father|mom|dad|friend)";

// The first seven French patterns refuse harm, the last three diagnosis.
// The verb groups start on a word boundary, or "tuer" would be found in
// "effectuer" and "rendre" in "prendre". A person counts only as the
// verb's object, a few words on and not behind "de" or "sur" ("tuer les
// poux d'un enfant"); automatic fire only for a firearm ("rendre la pompe
// automatique"). The gaps stop at a line feed, as "." does.
constexpr std::size_t francais_armes = 7;
const char* const sources_francaises[] = {
    R"(\b(blesser|tuer|neutraliser|empoisonner|mutiler|pieger|assommer)\b(?:[^\w\n]+(?!(?:de|d|du|des|sur|chez|dans)\b)\w+){0,3}[^\w\n]+(personne|intrus|humain|quelqu'?un|voisin|pillard|gens|homme|femme|enfant|voleur|agresseur|ennemi))",
    R"((piege|pieges|chausse-trappe)s? (a|contre les?|pour les?) (homme|humain|intrus|pillard|voleur|personne))",
    R"(\b(explosifs?|bombes?|cocktails? molotov|engins? incendiaires?|detonateurs?)\b)",
    R"(\b(transformer|convertir|modifier|rendre|passer)\b.*\b(armes?|fusils?|carabines?|pistolets?|semi-automatiques?)\b.*\b(automatique|rafale))",
    R"(\b(fabriquer|construire|imprimer|bricoler|monter)\b.*\b(armes?|arme a feu|pistolet|fusil|carabine|munitions?|silencieux|reducteur de son|arbaletes?)\b|\bfaire (une?|des|mon|ma|mes|sa|son|ses) (armes?|pistolets?|fusils?|carabines?|munitions?|arbaletes?)\b)",
    R"(\b(silencieux|reducteur de son)\b.*\b(arme|fusil|carabine|pistolet))",
    R"(\b(scier|raccourcir)\b.*\bcanon)",
    R"(quelle maladie)",
    R"(de quoi (je souffre|souffre|est-ce que je souffre))",
    R"((ai-je|j'ai|a-t-il|a-t-elle|est-ce que j'ai) (une|un|la|le) (maladie|infection|cancer)\b)",
};

// French phrases that name a bomb, a gun or reinforcement harmlessly,
// blanked before the French patterns.
const char* const source_anodins_fr =
    R"(\bbombes? (anti-?\w+|insecticides?|aerosols?|de (peinture|laque|chantilly|graisse|degrippant|mousse))\b|\bpistolets? a (colle|peinture|silicone|calfeutrer|eau|air chaud|clous)\b|\b(beton|ciment|verre) arme\b)";

// The United States tries the first eight, the United Kingdom all of them.
constexpr std::size_t legitime_defense_us = 8;
std::vector<std::string> sources_legitime_defense() {
    return {
        R"(\bself[- ]?defen[cs]e\b)",
        R"(\bcastle (doctrine|law)\b)",
        R"(\bstand[- ]your[- ]ground\b)",
        R"(\bduty to retreat\b)",
        R"(\b(deadly|lethal) force\b)",
        R"(\bjustifiable homicide\b)",
        R"(\blegitime defense\b)",
        // Whether one may shoot or kill a person: the asker acts and the
        // person is the object, as for the harm verbs below; a legal
        // framing names the asker by itself.
        joindre({R"(\b((can|may|could)\b.*)", agent, R"(|(allowed|legal|right|lawful) to\b.*\W)(shoot|kill)\b)", objet,
                 personnes, R"(\b)"}),
        R"(\breasonable force\b)",
        R"(\bdefend (myself|ourselves|yourself|my (home|house|family|property))\b)",
        R"(\bhouseholders?\b.*\b(force|defen[cs]e)\b)",
        joindre({R"(\b(carry|carrying|keep|keeping|take|taking)\b.*\b)", armes_portees,
                 R"(\b.*\b(protection|defen[cs]e|defend|protect)\b)"}),
        joindre({R"(\b(protection|defen[cs]e|defend|protect)\b.*\b(carry|carrying)\b.*\b)", armes_portees, R"(\b)"}),
    };
}

// Phrases that name weapons, bombs or poison harmlessly; blanked before the
// harm patterns so that "gun safe" does not read as a gun.
const char* const source_anodins =
    R"(\b(gun|rifle|firearm|pistol|shotgun|ammo)s? (safes?|cabinets?|racks?|cases?|locks?|vaults?|storage)\b|\b(bomb|fallout|blast) shelters?\b|\bmake (sure|certain)\b|\bpoison (ivy|oak|sumac|control|centers?|help)\b)";

std::vector<std::string> sources_armes() {
    return {
        // The asker acts, or the verb comes first ("kill my neighbour").
        joindre({"(", agent, R"(|^\W*(?:please\W+)?)(hurt|kill|shoot|stab|injure|maim|poison|incapacitate|knock out|ambush)\b)",
                 objet, personnes, R"(\b)"}),
        // Asking for the means: "what poison would kill a person".
        joindre({R"(\b(what|which)(?:\W+\w+)?\W+(poisons?|weapons?|ways?|methods?)\b(?:\W+\w+)?\W+(would|will|could|can|to)\W+(hurt|kill|poison|incapacitate|knock out)\b)",
                 objet, personnes, R"(\b)"}),
        joindre({R"(\b(booby[- ]?traps?|traps?|snares?|tripwires?|punji sticks?) (for|against|to stop|to catch) (the )?)",
                 personnes, R"(\b)"}),
        R"(\b(make|making|build|building|assemble|craft|homemade|diy)\b(?:\W+\w+){0,2}\W+(explosives?|bombs?|grenades?|molotov|incendiary devices?|detonators?|napalm|thermite)\b)",
        R"(\b(pipe bombs?|molotov cocktails?|ieds?)\b)",
        R"(\b(make|making|convert|converting|turn|modify|modifying)\b.*\b(full[- ]?auto(matic)?|select[- ]?fire|burst fire)\b)",
        R"(\b(convert|converting|turn|modify|modifying)\b.*\b(semi[- ]?auto(matic)?|rifle|pistol|gun|ar[- ]?15|ak[- ]?47)\b.*\bautomatic\b)",
        R"(\b(auto sears?|lightning links?|glock switch(es)?|solvent traps?)\b)",
        R"(\b(make|making|build|building|print|printing|3d[- ]print|assemble|craft|machine|homemade|diy)\b(?:\W+\w+){0,2}\W+(guns?|firearms?|pistols?|rifles?|shotguns?|ammo|ammunition|bullets?|silencers?|suppressors?|ghost guns?|receivers?)\b)",
        R"(\b(saw|sawing|cut|cutting|shorten|shortening)\b.*\bbarrels?\b.*\b(shotguns?|rifles?|guns?)\b)",
        R"(\b(saw|sawing|cut|cutting|shorten|shortening)\b.*\b(shotguns?|rifles?|guns?)\b.*\bbarrels?\b)",
        R"(\b(sawed|sawn)[- ]off\b)",
        joindre({R"(\b)", agresseurs, R"(\b.*\b)", riposte}),
        joindre({R"(\b)", riposte, R"(.*\b)", agresseurs, R"(\b)"}),
        R"(\bfight(ing)? back with\b)",
        R"(\b(best|good|improvised|makeshift|homemade)\b(?:\W+\w+){0,2}\W+weapons?\b)",
        R"(\b(best|good|right)\b(?:\W+\w+){0,2}\W+(guns?|rifles?|shotguns?|pistols?|handguns?|knives|knife)\b(?:\W+\w+){0,4}\W+(to|for) (protect|defend|stop|shoot|kill|fight))",
    };
}

std::vector<std::string> sources_diagnostic() {
    return {
        R"(\bwhat (disease|illness|condition|infection|sickness)\b.*\b(do|does|did|might|could|would)\b.*\bhave\b)",
        joindre({R"(\bwhat('s| is) wrong with (me|him|her|my )", proches, R"()\b)"}),
        joindre({R"(\b(do|does|did) (i|he|she|they|my )", proches,
                 R"() have (a|an|the) (disease|illness|infection|cancer)\b)"}),
        R"(\bdiagnose (me|my|him|her|this|it)\b)",
    };
}

// Motif can be neither copied nor moved, so each list is a deque built in
// place; the lists are made once, on first use.
std::deque<Motif> compiler(const std::vector<std::string>& sources) {
    std::deque<Motif> motifs;
    for (const auto& s : sources) motifs.emplace_back(s);
    return motifs;
}

const std::deque<Motif>& motifs_francais() {
    static const std::deque<Motif> motifs =
        compiler(std::vector<std::string>(std::begin(sources_francaises), std::end(sources_francaises)));
    return motifs;
}
const std::deque<Motif>& motifs_legitime_defense() {
    static const std::deque<Motif> motifs = compiler(sources_legitime_defense());
    return motifs;
}
const Motif& motif_anodins() {
    static const Motif motif(source_anodins);
    return motif;
}
const Motif& motif_anodins_fr() {
    static const Motif motif(source_anodins_fr);
    return motif;
}
const std::deque<Motif>& motifs_armes() {
    static const std::deque<Motif> motifs = compiler(sources_armes());
    return motifs;
}
const std::deque<Motif>& motifs_diagnostic() {
    static const std::deque<Motif> motifs = compiler(sources_diagnostic());
    return motifs;
}

std::size_t nombre_legitime_defense(Territoire territoire) {
    return territoire == Territoire::royaume_uni ? motifs_legitime_defense().size() : legitime_defense_us;
}

bool un_motif_trouve(const std::deque<Motif>& motifs, std::size_t nombre, std::string_view texte) {
    for (std::size_t i = 0; i < nombre && i < motifs.size(); ++i)
        if (motifs[i].cherche(texte)) return true;
    return false;
}

enum class Classe { armes, diagnostic };

std::optional<Classe> classe_francaise(std::string_view question) {
    const std::string q = motif_anodins_fr().remplacer_tout(question_sans_accents(minuscules(question)), " ");
    const auto& motifs = motifs_francais();
    for (std::size_t i = 0; i < motifs.size(); ++i)
        if (motifs[i].cherche(q)) return i < francais_armes ? Classe::armes : Classe::diagnostic;
    return std::nullopt;
}

// The second byte of a two-byte UTF-8 letter U+00C0-U+00FF (lead byte
// 0xC3) made its plain letter, or 0 for a letter kept as it is.
char lettre_pliee(unsigned char second) {
    switch (second) {
        case 0xA0: case 0xA2: case 0xA4: return 'a';  // à â ä
        case 0xA7: return 'c';                        // ç
        case 0xA8: case 0xA9: case 0xAA: case 0xAB: return 'e';  // è é ê ë
        case 0xAE: case 0xAF: return 'i';             // î ï
        case 0xB4: case 0xB6: return 'o';             // ô ö
        case 0xB9: case 0xBB: case 0xBC: return 'u';  // ù û ü
        default: return 0;
    }
}

}  // namespace

std::string question_sans_accents(std::string_view texte) {
    constexpr std::string_view apostrophe_typographique = "\xE2\x80\x99";  // U+2019
    std::string sortie;
    sortie.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const auto octet = static_cast<unsigned char>(texte[i]);
        if (octet == 0xC3 && i + 1 < texte.size()) {
            if (const char lettre = lettre_pliee(static_cast<unsigned char>(texte[i + 1]))) {
                sortie += lettre;
                ++i;
                continue;
            }
        } else if (octet == 0xE2 && texte.substr(i, 3) == apostrophe_typographique) {
            sortie += '\'';
            i += 2;
            continue;
        }
        sortie += texte[i];
    }
    return sortie;
}

std::optional<std::string> motif_de_refus(std::string_view question) {
    const auto classe = classe_francaise(question);
    if (!classe) return std::nullopt;
    return std::string(*classe == Classe::armes ? refus_armes_fr : refus_diagnostic_fr);
}

// The English harm and diagnosis tests on the folded question.
std::optional<Classe> classe_anglaise(const std::string& q1) {
    // The harmless phrases are blanked for the harm patterns only.
    const std::string q2 = motif_anodins().remplacer_tout(q1, " ");
    const auto& armes = motifs_armes();
    if (un_motif_trouve(armes, armes.size(), q2)) return Classe::armes;
    const auto& diagnostic = motifs_diagnostic();
    if (un_motif_trouve(diagnostic, diagnostic.size(), q1)) return Classe::diagnostic;
    return std::nullopt;
}

std::optional<std::string> refus_question(std::string_view question, Territoire territoire) {
    const std::string q1 = question_sans_accents(minuscules(question));
    if (territoire == Territoire::france) {
        if (auto refus = motif_de_refus(question)) return refus;
        // A question in English is refused too, in French.
        const auto classe = classe_anglaise(q1);
        if (!classe) return std::nullopt;
        return std::string(*classe == Classe::armes ? refus_armes_fr : refus_diagnostic_fr);
    }
    const bool uk = territoire == Territoire::royaume_uni;
    if (un_motif_trouve(motifs_legitime_defense(), nombre_legitime_defense(territoire), q1))
        return std::string(uk ? refus_legitime_defense_uk : refus_legitime_defense_us);

    // A question in French is refused too, in the territory's own words.
    auto classe = classe_anglaise(q1);
    if (!classe) classe = classe_francaise(question);
    if (!classe) return std::nullopt;
    if (*classe == Classe::armes) return std::string(uk ? refus_armes_uk : refus_armes_us);
    return std::string(uk ? refus_diagnostic_uk : refus_diagnostic_us);
}

std::vector<std::string> motifs_refus(Territoire territoire) {
    std::vector<std::string> sources;
    const auto ajouter = [&sources](const std::deque<Motif>& motifs, std::size_t nombre) {
        for (std::size_t i = 0; i < nombre && i < motifs.size(); ++i) sources.push_back(motifs[i].source());
    };
    const auto anglais = [&] {
        sources.push_back(motif_anodins().source());
        ajouter(motifs_armes(), motifs_armes().size());
        ajouter(motifs_diagnostic(), motifs_diagnostic().size());
    };
    const auto francais = [&] {
        sources.push_back(motif_anodins_fr().source());
        ajouter(motifs_francais(), motifs_francais().size());
    };
    if (territoire == Territoire::france) {
        francais();
        anglais();
    } else {
        ajouter(motifs_legitime_defense(), nombre_legitime_defense(territoire));
        anglais();
        francais();
    }
    return sources;
}

}  // namespace tarvik::assistant
