/*
 * Exercises the outgoing radio queue and the rules around it: which entry leaves next, which ones
 * expire or are replaced, whether air time is left, how long a message takes on the air and when a
 * receipt falls due. The clock is passed in as a number, so hours of queueing run without waiting.
 * A pick with prochain_envoi first drops what has expired, then returns a handle that retirer uses
 * to take the entry out, so a pick can change the queue even when nothing is taken. Besides tables
 * of cases, random operations run side by side on the queue and on FileLineaire, which must agree
 * after each step.
 */
#include "radio/file_envoi.h"
#include "tests/radio/file_lineaire.h"

#include "moteur/commun/erreur.h"
#include "tests/kit/locale_francaise.h"
#include "tests/kit/outils_externes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

namespace tarvik::radio {
namespace {

MessageAir texte_groupe(std::string t) { return TexteGroupe{1, std::move(t)}; }
const PositionAir ici{481234567, 64567890, 342, 1795000000, 80};

// The genre and the text of what prochain_envoi picks, or "-".
std::string choisi(FileEnvoi& file, std::uint64_t maintenant) {
    // The pick drops expired entries on its way, so asking may shrink the queue. The chosen entry
    // stays in until retirer is called.
    const auto i = prochain_envoi(file, maintenant);
    if (!i) return "-";
    const MessageAir& m = file.entree(*i).message;
    // Group texts are told apart by their content, since several may wait at once; another kind
    // gives its number, such as "3" for an SOS.
    if (const auto* t = std::get_if<TexteGroupe>(&m)) return t->texte;
    return std::to_string(static_cast<int>(genre_message(m)));
}

// A copy in queue order, which allows access by index and stays valid when the queue changes.
std::vector<EntreeEnvoi> dans_l_ordre(const FileEnvoi& file) { return {file.begin(), file.end()}; }

// One message of every kind, with its rank.
const std::vector<std::pair<MessageAir, int>>& un_de_chaque_genre() {
    // Built once and returned by reference. The twelve kinds share five ranks, 110, 100, 80, 70
    // and 10, so entries of different kinds often tie and the time decides between them.
    static const std::vector<std::pair<MessageAir, int>> cas = {
        {Sos{1, ici}, 110},         {Statut{1, {}}, 100},         {Question{1, "?"}, 80},
        {Reponse{}, 80},            {Texte{"a"}, 70},             {ObjetPartage{1, 1, 1, Retrait{}}, 70},
        {TexteDirect{1, "a"}, 70},  {texte_groupe("a"), 70},      {Position{ici}, 10},
        {Indicatif{"F4ABC"}, 10},   {AccuseLecture{{1}}, 10},     {AccuseReception{}, 10},
    };
    return cas;
}

TEST(RangEnvoi, EveryKindHasItsRank) {
    for (const auto& [message, rang] : un_de_chaque_genre()) EXPECT_EQ(rang_envoi(message), rang) << message.index();
}

TEST(ProchainEnvoi, HighestRankThenEarliestThenFirstQueued) {
    struct Entree {
        MessageAir message;
        std::uint64_t le_ms;
    };
    struct Cas {
        std::vector<Entree> entrees;
        std::string attendu;
    };
    // Rank comes before time: a Statut of rank 100 queued at 5000 passes a Position of rank 10
    // queued at 1000, giving "2". A Question of rank 80 queued at 50 likewise passes a text of
    // rank 70 queued at 0, giving "6". Within one rank the smaller time wins, and equal times fall
    // back on the order of insertion.
    const Cas cas[] = {
        {{}, "-"},
        {{{texte_groupe("seul"), 5}}, "seul"},
        {{{Position{ici}, 1000}, {Statut{1, {}}, 5000}}, "2"},
        {{{texte_groupe("mille"), 1000}, {texte_groupe("neuf cents"), 900}}, "neuf cents"},
        // Queued in one turn: the first written leaves first.
        {{{texte_groupe("premier"), 1000}, {texte_groupe("second"), 1000}}, "premier"},
        {{{texte_groupe("a"), 700}, {texte_groupe("b"), 500}, {texte_groupe("c"), 500}}, "b"},
        {{{Statut{1, {}}, 10}, {Sos{2, ici}, 20}, {Question{1, "?"}, 0}}, "3"},
        {{{AccuseReception{}, 0}, {Question{1, "?"}, 50}, {texte_groupe("t"), 0}}, "6"},
    };
    for (const Cas& c : cas) {
        FileEnvoi file;
        for (const Entree& e : c.entrees) file.ajouter({e.message, e.le_ms, noeud_tous});
        // The clock stands at most ten seconds after the entries, far from the six-hour expiry, so
        // the order alone decides.
        EXPECT_EQ(choisi(file, 10'000), c.attendu) << c.entrees.size() << " entries";
    }
}

TEST(ProchainEnvoi, AfterSixHoursEverythingButAnSosIsDropped) {
    FileEnvoi file;
    const std::uint64_t t = 1'000'000;
    file.ajouter({TexteDirect{3, "direct"}, t, 42});
    file.ajouter({Sos{1, ici}, t, noeud_tous});
    file.ajouter({texte_groupe("récent"), t + 1, noeud_tous});
    // One millisecond short of six hours, which are 21,600,000 ms: the direct text is still
    // counted among the three entries, though the SOS is picked.
    EXPECT_EQ(choisi(file, t + 21'599'999), "3");
    EXPECT_EQ(file.size(), 3u);
    // At exactly six hours the direct text goes. The group text, queued one millisecond later, has
    // an age of 21,599,999 ms and stays.
    EXPECT_EQ(choisi(file, t + 21'600'000), "3");
    const std::vector<EntreeEnvoi> reste = dans_l_ordre(file);
    ASSERT_EQ(reste.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Sos>(reste[0].message));
    EXPECT_EQ(std::get<TexteGroupe>(reste[1].message).texte, "récent") << "the order of the rest is kept";
    // The SOS never expires and outranks the text, so it has to be taken out before the text can
    // be picked.
    file.retirer(file.begin().repere());
    // The clock is now before the time of queueing. A plain unsigned subtraction would wrap to an
    // enormous age and drop the entry; the age must count as 0.
    EXPECT_EQ(choisi(file, 0), "récent") << "a clock gone back ages nothing";
    EXPECT_EQ(choisi(file, t + 1 + 21'600'000), "-");
    EXPECT_TRUE(file.empty());
}

TEST(RemplacerEnvoi, APositionReplacesOnlyThePositionsForItsNode) {
    FileEnvoi file;
    remplacer_envoi(file, noeud_tous, Position{ici}, 1);
    remplacer_envoi(file, 42, Position{ici}, 2);
    remplacer_envoi(file, noeud_tous, Statut{1, ici}, 3);
    remplacer_envoi(file, noeud_tous, texte_groupe("a"), 4);
    remplacer_envoi(file, noeud_tous, texte_groupe("a"), 5);  // other kinds always go in
    PositionAir ailleurs = ici;
    ailleurs.latitude = 1;
    // This removes the broadcast position queued at 1 and goes to the end. The position for node
    // 42 stays because its destination differs, and the Statut stays although it carries a
    // position, because it is another kind. With the two equal texts that leaves five entries.
    remplacer_envoi(file, noeud_tous, Position{ailleurs}, 6);
    const std::vector<EntreeEnvoi> entrees = dans_l_ordre(file);
    ASSERT_EQ(entrees.size(), 5u);
    EXPECT_EQ(entrees[0].destination, 42u);
    EXPECT_TRUE(std::holds_alternative<Position>(entrees[0].message));
    EXPECT_TRUE(std::holds_alternative<Statut>(entrees[1].message));
    EXPECT_EQ(entrees[4].le_ms, 6u);
    EXPECT_EQ(entrees[4].destination, noeud_tous);
    EXPECT_EQ(std::get<Position>(entrees[4].message).position.latitude, 1);
}

bool memes_entrees(const std::vector<EntreeEnvoi>& a, const std::vector<EntreeEnvoi>& b) {
    // The four-iterator form of std::equal returns false for lists of different lengths instead of
    // reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const EntreeEnvoi& x, const EntreeEnvoi& y) {
        return x.le_ms == y.le_ms && x.destination == y.destination && x.message == y.message;
    });
}

TEST(ProchainEnvoi, RandomQueuesLeaveInTheOrderOfTheWalkOverTheWholeList) {
    const auto& genres = un_de_chaque_genre();
    const std::uint32_t destinations[] = {noeud_tous, 42, 7};
    for (std::uint32_t graine = 1; graine <= 40; ++graine) {
        std::mt19937 alea(graine);
        FileEnvoi file;
        FileLineaire reference;
        // Few distinct times, so that ranks and times tie; the clock also
        // goes back, and jumps past the expiry now and then.
        std::uint64_t maintenant = 50'000'000;
        for (int pas = 0; pas < 400; ++pas) {
            // Out of 100 draws, 55 queue a message, 7 put one back, 33 pick and 5 move the clock.
            const unsigned tirage = alea() % 100;
            if (tirage < 55) {
                MessageAir message = genres[alea() % genres.size()].first;
                // The step number makes each group text distinct, so swapping two texts that tie
                // on rank and time would show in the comparison.
                if (auto* t = std::get_if<TexteGroupe>(&message)) t->texte = std::to_string(pas);
                const std::uint32_t destination = destinations[alea() % 3];
                // One of four times spread over three seconds, which makes equal times frequent.
                const std::uint64_t le = maintenant - 1000 * (alea() % 4);
                remplacer_envoi(file, destination, message, le);
                reference.remplacer(destination, message, le);
            } else if (tirage < 62) {
                // Put back as the loop does after a failed write: at the
                // end, with the time it was first queued.
                MessageAir message = genres[alea() % genres.size()].first;
                // The entry is already about 21,000,000 ms old, some ten minutes short of expiry.
                // One forward jump of the clock carries it past the limit, unless it is an SOS.
                const std::uint64_t le = maintenant - 21'000'000 + 1000 * (alea() % 4);
                // Goes through ajouter rather than remplacer_envoi, so a Position put back leaves
                // the other positions for node 42 in place.
                file.ajouter({message, le, 42});
                reference.entrees.push_back({message, le, 42});
            } else if (tirage < 95) {
                // Both picks must run at each such step, because each drops the expired entries
                // from its own list.
                const auto attendu = reference.prochain(maintenant);
                const auto obtenu = prochain_envoi(file, maintenant);
                ASSERT_EQ(attendu.has_value(), obtenu.has_value()) << "seed " << graine << " step " << pas;
                // About one pick in four leaves the entry in place, so a pick that is not followed
                // by a removal is covered as well.
                if (attendu && alea() % 4 != 0) {
                    // obtenu is a handle into the queue and attendu an index into the list. The
                    // index is still needed for the comparison and the failure text, so the erase
                    // from the reference comes last.
                    const EntreeEnvoi pris = file.retirer(*obtenu);
                    ASSERT_TRUE(memes_entrees({pris}, {reference.entrees[*attendu]}))
                        << "seed " << graine << " step " << pas << ": picked " << pris.message.index() << "@" << pris.le_ms
                        << ", expected " << reference.entrees[*attendu].message.index() << "@"
                        << reference.entrees[*attendu].le_ms;
                    reference.entrees.erase(reference.entrees.begin() + static_cast<std::ptrdiff_t>(*attendu));
                }
            } else {
                // Three draws in 100 move the clock forward by 100 minutes, two move it back by
                // two seconds.
                maintenant = tirage < 98 ? maintenant + 6'000'000 : maintenant - 2000;
            }
            // Comparing the full contents after each step reports a divergence where it arises,
            // not at some later pick that happens to reveal it.
            ASSERT_TRUE(memes_entrees(dans_l_ordre(file), reference.entrees)) << "seed " << graine << " step " << pas;
            ASSERT_EQ(file.size(), reference.entrees.size());
        }
    }
}

// Seconds per entry to empty a queue of `taille` entries one pick at a time.
double vider_par_entree(std::size_t taille) {
    // Interruptions by other work can only lengthen a run, so the shortest of three is the closest
    // to the real cost.
    double meilleur = 1e9;
    for (int essai = 0; essai < 3; ++essai) {
        FileEnvoi file;
        // One text for two positions, with 97 distinct times from 1000 to 1096, so long runs of
        // entries tie. The clock at 2000 lets none expire, so each entry has to be picked.
        for (std::size_t i = 0; i < taille; ++i)
            file.ajouter({i % 3 ? MessageAir{Position{ici}} : MessageAir{texte_groupe("t")}, 1000 + i % 97,
                          static_cast<std::uint32_t>(i)});
        // Started after the filling, so the cost of ajouter stays out of the measure.
        const auto debut = std::chrono::steady_clock::now();
        while (const auto r = prochain_envoi(file, 2000)) file.retirer(*r);
        const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
        meilleur = std::min(meilleur, duree.count() / static_cast<double>(taille));
    }
    return meilleur;
}

TEST(ProchainEnvoi, APickCostsLittleMoreInALongQueueThanInAShortOne) {
    // Sixteen times the entries: a walk over the queue costs sixteen times
    // as much per pick, an index a few comparisons more.
    const double court = vider_par_entree(1000), long_ = vider_par_entree(16000);
    // Comparing two runs on the same machine cancels its speed. A walk would give a ratio near 16;
    // a sorted index needs about 14 comparisons instead of 10, a ratio near 1.4. The limit of 5
    // leaves room for noise between the two.
    EXPECT_LT(long_, 5 * court) << court * 1e6 << " µs per pick at 1,000, " << long_ * 1e6 << " µs at 16,000";
}

TEST(PeutEmettre, TheAllowanceAndTheQuarterKeptForPriorityTraffic) {
    struct Cas {
        bool etats_unis;
        std::vector<Emission> emissions;
        bool prioritaire;
        double temps;
        bool attendu;
    };
    const std::uint64_t maintenant = 10'000'000;
    // The allowance for an hour is 360,000 ms, or 720,000 with etats_unis set. Priority traffic
    // may use it in full; other traffic must leave a quarter, so it stops at 270,000 or 540,000.
    // With 300,000 ms already sent, a priority message of 60,000 just fits, while an ordinary one
    // is refused even at length 0.
    const Cas cas[] = {
        {false, {}, false, 270'000, true},
        {false, {}, false, 270'000.001, false},
        {false, {}, true, 360'000, true},
        {false, {}, true, 360'000.001, false},
        {false, {{maintenant - 1000, 300'000}}, false, 0, false},  // any length refused
        {false, {{maintenant - 1000, 300'000}}, true, 60'000, true},
        {false, {{maintenant - 1000, 300'000}}, true, 60'000.5, false},
        {false, {{maintenant - 1000, 400'000}}, true, 0, true},  // overdrawn counts as nothing left
        {false, {{maintenant - 3'600'000, 360'000}}, false, 270'000, true},  // exactly an hour old
        {false, {{maintenant - 3'599'999, 360'000}}, true, 1, false},
        {false, {{maintenant + 5000, 360'000}}, true, 1, false},  // a clock gone back: still counts
        {true, {}, false, 540'000, true},
        {true, {}, false, 540'001, false},
        {true, {{maintenant - 10, 500'000}}, true, 220'000, true},
    };
    for (const Cas& c : cas) {
        BudgetAntenne budget = budget_antenne(c.etats_unis);
        for (const Emission& e : c.emissions) budget.emissions.push_back(e);
        EXPECT_EQ(peut_emettre(budget, c.prioritaire, maintenant, c.temps), c.attendu)
            << c.etats_unis << " " << c.emissions.size() << " " << c.prioritaire << " " << c.temps;
    }
    BudgetAntenne budget = budget_antenne(false);
    budget.emissions = {{0, 1}, {maintenant - 3'600'000, 2}, {maintenant - 10, 3}};
    // Called for its effect on the ring, not its answer: the emissions at 0 and at exactly one
    // hour old are removed, and the one 10 ms old stays.
    peut_emettre(budget, false, maintenant, 1);
    ASSERT_EQ(budget.emissions.size(), 1u) << "what is an hour old leaves the ring";
    EXPECT_EQ(budget.emissions.front().temps_ms, 3);
    EXPECT_EQ(budget_antenne(true).fraction, 0.2);
    EXPECT_EQ(budget_antenne(false).fenetre_ms, 3'600'000u);
}

TEST(TempsEmission, TheSampleMessagesOfEachPreset) {
    const MessageAir texte = Texte{std::string(100, 'x')};
    const MessageAir position = Position{ici};
    const MessageAir sos = Sos{7, ici};
    const MessageAir statut = Statut{1, std::nullopt};
    EXPECT_EQ(encoder_message_radio(texte).size(), 101u);
    EXPECT_EQ(encoder_message_radio(position).size(), 18u);
    EXPECT_EQ(encoder_message_radio(sos).size(), 19u);
    EXPECT_EQ(encoder_message_radio(statut).size(), 2u);
    struct Cas {
        const char* prereglage;
        double texte, position, sos, statut;
    };
    // Position and SOS take the same time although one has 18 bytes and the other 19: LoRa sends
    // its payload in whole blocks of symbols, so an extra byte may cost nothing.
    const Cas cas[] = {
        {"long-fast", 1173.504, 559.104, 559.104, 436.224},
        {"medium-fast", 344.576, 160.256, 160.256, 119.296},
        {"long-slow", 7479.296, 3284.992, 3284.992, 2236.416},
    };
    for (const Cas& c : cas) {
        const ParametresLora p = parametres_prereglage(c.prereglage);
        EXPECT_NEAR(temps_emission(texte, p), c.texte, 1e-9) << c.prereglage;
        EXPECT_NEAR(temps_emission(position, p), c.position, 1e-9) << c.prereglage;
        EXPECT_NEAR(temps_emission(sos, p), c.sos, 1e-9) << c.prereglage;
        EXPECT_NEAR(temps_emission(statut, p), c.statut, 1e-9) << c.prereglage;
    }
    // Split with id 0: every part counted, header included.
    const ParametresLora lf = parametres_prereglage("long-fast");
    const MessageAir long_texte = Texte{std::string(300, 'y')};  // 301 bytes: parts of 227 and 74
    // 300 characters and the kind byte make 301 bytes, cut into 227 and 74. Each part adds a
    // 6-byte header, hence frames of 233 and 80 bytes.
    EXPECT_NEAR(temps_emission(long_texte, lf), temps_antenne_trame_ms(233, lf) + temps_antenne_trame_ms(80, lf), 1e-9);
    try {
        // With its kind byte this text has 7265 bytes, one more than 32 parts of 227 can hold.
        temps_emission(Texte{std::string(7264, 'z')}, lf);
        ADD_FAILURE() << "a 7265-byte message was timed";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "message de 7265 octets trop long pour la radio (33 morceaux)");
    }
}

TEST(BudgetEmissionHoraire, ThreeQuartersOfTheAllowanceInWholeMessages) {
    struct Cas {
        bool etats_unis;
        double temps;
        std::uint64_t attendu;
    };
    // The result is three quarters of the allowance divided by the time, rounded down: 270,000 /
    // 1173.504 is 230.08, so 230. A message of exactly 270,000 ms still counts once, and half a
    // millisecond more gives 0.
    const Cas cas[] = {
        {false, 1173.504, 230}, {false, 559.104, 482}, {true, 1173.504, 460}, {true, 559.104, 965},
        {false, 344.576, 783},  {false, 160.256, 1684}, {false, 7479.296, 36}, {false, 3284.992, 82},
        {false, 270'000, 1},    {false, 270'000.5, 0},  {false, 135'000, 2},   {true, 540'000, 1},
    };
    for (const Cas& c : cas) EXPECT_EQ(budget_emission_horaire(c.etats_unis, c.temps), c.attendu) << c.temps;
    // NaN compares false with everything, so a check for values of zero or less would not catch it
    // by itself.
    for (const double mauvais : {0.0, -1.0, std::nan("")}) EXPECT_THROW(budget_emission_horaire(false, mauvais), Erreur);
    // French number formatting uses a decimal comma; the error text below must keep its point.
    const test::LocaleFrancaise francais;
    try {
        budget_emission_horaire(false, -1.5);
        ADD_FAILURE() << "a negative time accepted";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "temps d'antenne invalide : -1.500000 ms");
    }
}

TEST(MarquerMessageVu, EachNumberOnceAndTheFirstDueTimeKept) {
    AccusesEnAttente a;
    // The state from which the delays are drawn. It must not be 0 here, since xorshift never
    // leaves a zero state.
    a.alea = 12345;
    marquer_message_vu(a, 300, 7, 1'000'000);
    ASSERT_TRUE(a.echeance_ms);
    const std::uint64_t echeance = *a.echeance_ms;
    // The delay is 20,000 + x % 70001, so it lies between 20,000 and 90,000 ms, both ends
    // included.
    EXPECT_GE(echeance, 1'020'000u);
    EXPECT_LE(echeance, 1'090'000u);
    // Of these three calls, the first adds a number for sender 300, the second repeats one already
    // noted, and the third opens a list for sender 5. None of them moves the due time.
    marquer_message_vu(a, 300, 8, 1'005'000);
    marquer_message_vu(a, 300, 7, 1'006'000);
    marquer_message_vu(a, 5, 1, 1'007'000);
    EXPECT_EQ(a.echeance_ms, echeance) << "later messages join the same receipt";
    EXPECT_EQ(a.numeros.size(), 2u);
    EXPECT_EQ(a.numeros.begin()->first, 5u) << "senders in ascending order";
    EXPECT_EQ(a.numeros[300], (std::vector<std::uint16_t>{7, 8}));
    EXPECT_EQ(a.numeros[5], (std::vector<std::uint16_t>{1}));
}

// Marsaglia's xorshift64 (Journal of Statistical Software 8(14), 2003) with
// the triple 13, 7, 17, and the delay drawn from it.
constexpr const char* oracle_xorshift = R"(
import sys
x = int(sys.argv[1])
m = (1 << 64) - 1
for _ in range(int(sys.argv[2])):
    x ^= (x << 13) & m
    x ^= x >> 7
    x ^= (x << 17) & m
    print(20000 + x % 70001)
)";

// The expected delays come from a separate Python program, so a slip in the C++ generator is not
// repeated in the expectation. Python integers have no fixed width, which is why the script masks
// its left shifts to 64 bits.
TEST(MarquerMessageVu, DelaysAreThoseOfXorshift64FromTheSeed) {
    ASSERT_TRUE(std::filesystem::exists(test::programme_python())) << "python3 missing: run scripts/installer";
    const std::uint64_t graine = 0x0123456789ABCDEFULL;
    const int tirages = 200;
    const test::Sortie sortie = test::lancer(test::programme_python() + " -c " +
                                             test::guillemets(oracle_xorshift) + " " + std::to_string(graine) + " " +
                                             std::to_string(tirages));
    ASSERT_EQ(sortie.code, 0);
    std::istringstream attendus(sortie.texte);
    AccusesEnAttente a;
    // Seeded once, before the loop: the state carries over from draw to draw, so message i must
    // match line i of the script's output.
    a.alea = graine;
    std::uint64_t maintenant = 1'700'000'000'000ULL;
    for (int i = 0; i < tirages; ++i) {
        // A delay is drawn only when no due time is pending, so the reset at the end of each turn
        // is what keeps the two sequences in step.
        marquer_message_vu(a, 9, static_cast<std::uint16_t>(i), maintenant);
        std::uint64_t attendu = 0;
        ASSERT_TRUE(attendus >> attendu) << i;
        ASSERT_TRUE(a.echeance_ms);
        EXPECT_EQ(*a.echeance_ms - maintenant, attendu) << i;
        // The station sends the receipt: the next message draws again.
        a.echeance_ms.reset();
        a.numeros.clear();
        maintenant += 1000;
    }
}

}  // namespace
}  // namespace tarvik::radio
