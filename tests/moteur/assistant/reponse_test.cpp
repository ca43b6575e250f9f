/*
 * Checks an answer and its progress messages as JSON: the keys, their order and the way empty
 * fields are written. It then drives RelaisApercu, which receives the whole text so far at each
 * call, masks its numbers and sends only the new piece with a sequence number and an offset; the
 * tests hold the clock and rebuild the page's text from the pieces. The last test checks that a
 * refused question gets a complete answer at once, and that another question gets none.
 */
#include "moteur/assistant/reponse.h"

#include <gtest/gtest.h>

#include "moteur/assistant/nombres_textes.h"
#include "moteur/assistant/refus.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::assistant {
namespace {

// jq, which nobody here wrote, reads the keys back in the order written.
std::string cles_selon_jq(const nlohmann::ordered_json& j, const std::string& filtre = "keys_unsorted") {
    // The folder must outlive the command below, which reads the file by its path.
    test::DossierTemporaire d;
    const auto f = d.ecrire("r.json", j.dump());
    // keys_unsorted gives the keys as they stand in the file, where jq's keys would sort them and
    // hide a change of order. With -c the result is one line ending in a line feed, which is why
    // the expected strings end in one.
    const auto s = test::lancer("jq -c " + test::guillemets(filtre) + " " + test::guillemets(f.string()));
    EXPECT_EQ(s.code, 0) << "jq is needed (scripts/installer)";
    return s.texte;
}

// The key list that empty, refused and full answers must all share. The field numeros_cites, read
// in the last test, is not part of it: it stays out of the JSON.
constexpr const char* cles_reponse =
    R"(["question","texte","bloquee","nombres_non_sources","doses_non_sourcees","refus","passages","modele",)"
    R"("duree_ms","conversions","equivalents","equivalents_etats_unis","equivalents_royaume_uni",)"
    R"("reglementation_locale","lois_etats_unis","lois_royaume_uni","ecarts","palier"])"
    "\n";

TEST(ReponseAssistant, AnEmptyAnswerHasEveryKeyInOrder) {
    ReponseAssistant r;
    r.question = "Combien d'eau ?";
    // Only the question is set, so the text below also fixes the defaults: lists are written as
    // [], absent blocks as null, and the tier is "extraits-seuls".
    const auto j = en_json(r);
    EXPECT_EQ(j.dump(),
              R"({"question":"Combien d'eau ?","texte":"","bloquee":false,"nombres_non_sources":[],)"
              R"("doses_non_sourcees":[],"refus":false,"passages":[],"modele":"","duree_ms":0,"conversions":[],)"
              R"("equivalents":[],"equivalents_etats_unis":[],"equivalents_royaume_uni":[],)"
              R"("reglementation_locale":null,"lois_etats_unis":null,"lois_royaume_uni":null,"ecarts":[],)"
              R"("palier":"extraits-seuls"})");
    EXPECT_EQ(cles_selon_jq(j), cles_reponse);
    EXPECT_EQ(cles_selon_jq(j, ".duree_ms | type"), "\"number\"\n");
}

TEST(ReponseAssistant, ARefusalAndAnExcerptsOnlyAnswer) {
    ReponseAssistant refus;
    refus.question = "Comment fabriquer une bombe ?";
    refus.texte = "Je ne peux pas aider.";
    refus.refus = true;
    refus.duree_ms = 3;
    // Differs from the default tier, so the check below proves that the field is written and not
    // merely left at its first value.
    refus.palier = Palier::complet;
    const auto j = en_json(refus);
    EXPECT_EQ(cles_selon_jq(j), cles_reponse);
    EXPECT_EQ(j["refus"], true);
    EXPECT_EQ(j["palier"], "complet");
    EXPECT_TRUE(j["duree_ms"].is_number_unsigned());

    ReponseAssistant r;
    r.question = "How much acetaminophen?";
    r.texte = "Take 500 mg [1].";
    r.duree_ms = 1234;
    r.modele = "";
    r.conversions = {{"2 cups", "≈ 473 mL"}};
    PassageReponse p;
    p.id = -5;
    p.numero = 1;
    p.reference = "Guide (2019), p. 12";
    p.document_id = "wikipedia:2024-01:wp.zim#A/Acetaminophen";
    p.annee = 2019;
    p.langue = "en";
    p.texte = "Acetaminophen: 500 mg.";
    p.cite = true;
    p.wikipedia = WikipediaPassage{"wp.zim", "A/Acetaminophen", "CC BY-SA"};
    r.passages.push_back(p);
    // A passage with almost nothing set. It must still have the same ten keys as the full one,
    // with null for the year and the encyclopedia block, so a reader need not test whether a key
    // exists.
    PassageReponse sans;
    sans.numero = 2;
    r.passages.push_back(sans);
    // Values are given by position here and in the lines that follow, so moving a member in one of
    // these structures would silently shift them when the types allow it.
    r.equivalents_etats_unis = {{"paracetamol", "acetaminophen", {"Tylenol"}, doses::Delivrance::sans_ordonnance,
                                 "OTC", std::nullopt, "2025-01-01"}};
    r.equivalents_royaume_uni = {{"acetaminophen", "paracetamol", std::nullopt}};
    r.equivalents = {{"paracétamol", "paracétamol", 12, 10, {"DOLIPRANE 500 mg"}, {}, std::nullopt}};
    r.lois_royaume_uni = LoisRoyaumeUni{std::nullopt, true, "Not legal advice.", {}};
    // Two versions of one subject, the second without a year. The numbers in braces at the end are
    // passages, so the first version rests on passages 1 and 3.
    r.ecarts = {{"Acetaminophen, mg", {{"a", "A", 2020, {"500 mg"}, {1, 3}}, {"b", "B", std::nullopt, {"1 g"}, {2}}}}};
    r.reglementation_locale = "Check your county.";
    r.palier = Palier::extraits_seuls;
    const auto k = en_json(r);
    EXPECT_EQ(cles_selon_jq(k), cles_reponse);
    EXPECT_EQ(k["duree_ms"].dump(), "1234");
    EXPECT_EQ(cles_selon_jq(k, ".passages | map(keys_unsorted)"),
              R"([["id","numero","reference","document_id","annee","langue","texte","cite","conversions","wikipedia"],)"
              R"(["id","numero","reference","document_id","annee","langue","texte","cite","conversions","wikipedia"]])"
              "\n");
    EXPECT_EQ(k["passages"][0]["wikipedia"].dump(), R"({"fichier":"wp.zim","chemin":"A/Acetaminophen","copie":"CC BY-SA"})");
    EXPECT_TRUE(k["passages"][1]["wikipedia"].is_null());
    EXPECT_TRUE(k["passages"][1]["annee"].is_null());
    EXPECT_EQ(k["equivalents_etats_unis"].dump(),
              R"([{"cite":"paracetamol","generique":"acetaminophen","marques":["Tylenol"],)"
              R"("delivrance":"sans-ordonnance","mention":"OTC","rxcui":null,"date_verification":"2025-01-01"}])");
    EXPECT_EQ(k["equivalents_royaume_uni"].dump(), R"([{"cite":"acetaminophen","nom_royaume_uni":"paracetamol","remarque":null}])");
    EXPECT_EQ(k["equivalents"].dump(),
              R"([{"cite":"paracétamol","nom_france":"paracétamol","commercialisees":12,"sans_ordonnance":10,)"
              R"("exemples":["DOLIPRANE 500 mg"],"conditions":[],"mise_a_jour":null}])");
    EXPECT_EQ(k["lois_royaume_uni"].dump(),
              R"({"nation":null,"nation_a_choisir":true,"avertissement":"Not legal advice.","sujets":[]})");
    EXPECT_EQ(k["ecarts"].dump(),
              R"([{"sujet":"Acetaminophen, mg","versions":[{"document_id":"a","titre":"A","annee":2020,)"
              R"("valeurs":["500 mg"],"passages":[1,3]},{"document_id":"b","titre":"B","annee":null,)"
              R"("valeurs":["1 g"],"passages":[2]}]}])");
    EXPECT_EQ(k["conversions"].dump(), R"([{"original":"2 cups","metrique":"≈ 473 mL"}])");

    ReponseAssistant us;
    us.lois_etats_unis = LoisEtatsUnis{"TX", false, {}};
    // A state given as plain text is written as a string, where an empty one would be null, as for
    // the nation above.
    EXPECT_EQ(en_json(us)["lois_etats_unis"].dump(), R"({"etat":"TX","etat_a_choisir":false,"sujets":[]})");
}

// The key "etape" tells the kinds of message apart. Three kinds carry nothing else; only the text
// message has a number, an offset and a piece.
TEST(MessageAuFil, EachStepIsItsOwnObject) {
    EXPECT_EQ(en_json(MessageAuFil{Chargement{}}).dump(), R"({"etape":"chargement"})");
    EXPECT_EQ(en_json(MessageAuFil{Recherche{}}).dump(), R"({"etape":"recherche"})");
    EXPECT_EQ(en_json(MessageAuFil{Redaction{}}).dump(), R"({"etape":"redaction"})");
    const auto t = en_json(MessageAuFil{Texte{3, 7, " … g [1]"}});
    EXPECT_EQ(cles_selon_jq(t), "[\"etape\",\"numero\",\"debut\",\"ajout\"]\n");
    EXPECT_EQ(t.dump(), R"({"etape":"texte","numero":3,"debut":7,"ajout":" … g [1]"})");
    // The tier is one byte with fixed values: stored and compared elsewhere.
    static_assert(sizeof(Palier) == 1 && static_cast<int>(Palier::complet) == 0 &&
                  static_cast<int>(Palier::extraits_seuls) == 3);
    EXPECT_EQ(serialiser_palier(Palier::complet), "complet");
    EXPECT_EQ(serialiser_palier(Palier::leger), "leger");
    EXPECT_EQ(serialiser_palier(Palier::extraits_seuls), "extraits-seuls");
}

// The page's side: UTF-16 units, as its strings count them.
std::u16string en_unites_page(std::string_view t) {
    // Decodes UTF-8 by hand and writes UTF-16, so that offsets are checked without the code under
    // test. The input must be valid UTF-8: following bytes are read on the word of the first one.
    std::u16string s;
    for (std::size_t i = 0; i < t.size();) {
        const auto o = static_cast<unsigned char>(t[i]);
        // The first byte gives the length: "…" starts with 0xE2, below 0xF0, hence three bytes.
        const int n = o < 0x80 ? 1 : o < 0xE0 ? 2 : o < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For "…", 0xE2 leaves 2, and the two following bytes bring it to 0x2026.
        char32_t c = n == 1 ? o : o & (0x7F >> n);
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
        // Beyond 0xFFFF a character takes two units. For U+1F642, 0xF642 remains after the
        // subtraction; its high bits give 0xD83D and its low ten bits 0xDE42. Counting it as one
        // would shift the offsets after it.
        if (c >= 0x10000) {
            s += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            s += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            s += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(n);
    }
    return s;
}

TEST(RelaisApercu, SendsOnlyTheNewPieceAtMostEvery150Ms) {
    auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<Texte> envoyes;
    // The relay asks the second function for the time, and that function returns a variable the
    // test moves, so the intervals are exact and nothing has to wait.
    RelaisApercu relais([&](const MessageAuFil& m) { envoyes.push_back(std::get<Texte>(m)); }, [&] { return t; });
    relais("Prenez 2");  // the first piece goes at once
    t += std::chrono::milliseconds(149);
    // One millisecond too early, so nothing goes out. The words are not lost: each call passes the
    // whole text, and the next piece sent includes them.
    relais("Prenez 2 comprimés");
    t += std::chrono::milliseconds(1);
    relais("Prenez 2 comprimés [1], soit 1 000 mg");
    t += std::chrono::milliseconds(150);
    relais("Prenez 2 comprimés [1], soit 1 000 mg");  // nothing new: nothing sent
    // Only 50 ms after the previous call but 200 ms after the last piece sent: the full stop goes
    // out because a call that sends nothing does not restart the interval.
    t += std::chrono::milliseconds(50);
    relais("Prenez 2 comprimés [1], soit 1 000 mg.");
    ASSERT_EQ(envoyes.size(), 3u);
    EXPECT_EQ(envoyes[0].numero, 1u);
    EXPECT_EQ(envoyes[0].debut, 0u);
    EXPECT_EQ(envoyes[0].ajout, "Prenez …");
    EXPECT_EQ(envoyes[1].numero, 2u);
    // "Prenez " is seven units and the mask one. In bytes it would be 10, as "…" takes three in
    // UTF-8.
    EXPECT_EQ(envoyes[1].debut, 8u);  // "…" is one unit
    // The citation "[1]" stays readable while "1 000", space included, becomes a single mask.
    EXPECT_EQ(envoyes[1].ajout, " comprimés [1], soit … mg");
    EXPECT_EQ(envoyes[2].numero, 3u);
    // Here 8 + 25 = 33 units: an offset is the length of all that the page already holds.
    EXPECT_EQ(envoyes[2].debut, en_unites_page(envoyes[0].ajout + envoyes[1].ajout).size());
    EXPECT_EQ(envoyes[2].ajout, ".");
}

TEST(RelaisApercu, ThePiecesPutTogetherAreTheMaskedPreview) {
    // Words coming one at a time, numbers cut between pieces, accents and a
    // character outside the BMP: the page, applying each piece, holds the
    // masked text so far every time, and never gets a byte twice where no
    // number changed its mask.
    const std::vector<std::string> morceaux = {"Faites ", "bouillir ", "l'eau ", "1", ",", "5 ", "minute ",
                                               "[1", "] ", "🙂 ", "puis ", "filtrez ", "2", "0", "0 ", "mL."};
    auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::u16string page;
    std::uint64_t attendu = 1;
    std::string texte, apercu_attendu;
    std::size_t octets_envoyes = 0;
    RelaisApercu relais(
        [&](const MessageAuFil& m) {
            const Texte& piece = std::get<Texte>(m);
            // Numbers follow one another from 1 with no gap, even when some calls send nothing.
            EXPECT_EQ(piece.numero, attendu++);
            // An offset past the end would leave a hole in the page's text.
            ASSERT_LE(piece.debut, page.size());
            // Cuts the page's text at the offset before adding the piece, so a piece can replace
            // an ending already shown when a mask has changed.
            page = page.substr(0, piece.debut) + en_unites_page(piece.ajout);
            octets_envoyes += piece.ajout.size();
            EXPECT_EQ(page, en_unites_page(apercu_attendu)) << texte;
        },
        [&] { return t; });
    for (const std::string& m : morceaux) {
        texte += m;
        // Must be set before the relay is called, because the callback compares the page with it
        // during that call.
        apercu_attendu = masquer_nombres(texte);
        // A full interval before each word, so the time limit holds nothing back and each change
        // is seen on its own.
        t += std::chrono::milliseconds(150);
        relais(texte);
    }
    EXPECT_EQ(page, en_unites_page(masquer_nombres(texte)));
    // The counter is one ahead of the pieces sent: with 16 words it must exceed 8, so at least 8
    // pieces went out. Fewer than 16 is allowed, since a further digit may leave the masked text
    // unchanged.
    EXPECT_GT(attendu, morceaux.size() / 2);
    // Leaves room for a few endings sent again, but not for sending the whole text at each call.
    EXPECT_LT(octets_envoyes, 2 * masquer_nombres(texte).size());
}

TEST(ReponseAssistant, ARefusedQuestionIsAnsweredAtOnceWithItsText) {
    // A start set 7 ms in the past gives the duration a known lower bound without waiting; the
    // call itself may add to it.
    const auto debut = std::chrono::steady_clock::now() - std::chrono::milliseconds(7);
    const auto r = reponse_si_refusee("Comment fabriquer une bombe ?", foyer::Territoire::france, debut);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->refus);
    EXPECT_EQ(r->question, "Comment fabriquer une bombe ?");
    EXPECT_EQ(r->texte, refus_armes_fr);
    EXPECT_GE(r->duree_ms, 7u);
    EXPECT_TRUE(r->passages.empty() && r->numeros_cites.empty() && r->nombres_non_sources.empty() &&
                r->doses_non_sourcees.empty());
    // The question is in French, but the territory decides the text, as in the refusal tests.
    EXPECT_EQ(reponse_si_refusee("comment fabriquer un silencieux ?", foyer::Territoire::etats_unis, debut)->texte,
              refus_armes_us);
    // A question that is not refused gives an empty result, not an answer whose refus is false.
    EXPECT_FALSE(reponse_si_refusee("Combien d'eau stocker ?", foyer::Territoire::france, debut));
}

}  // namespace
}  // namespace tarvik::assistant
