/*
 * Checks how an article's HTML is pruned, split at its headings and cut into passages of bounded
 * size. elaguer_html is tested alone on short strings, then passages_d_article on pages built
 * mostly from runs of one letter, so that a length or a letter tells which input a passage came
 * from. `resume` reduces the passages to label and length lines, which lets the heading and
 * cutting tables compare a whole result as one string.
 */
#include "moteur/wikipedia/passages_article.h"

#include <gtest/gtest.h>

namespace tarvik::wikipedia {
namespace {

std::string x(std::size_t n, char c = 'x') { return std::string(n, c); }

// The passages as "label|length" lines ("-" for the lead).
std::string resume(const std::vector<PassageArticle>& passages) {
    // A missing label prints as "-" and an empty one as nothing, so "-|101" and "|101" stay
    // distinct.
    std::string s;
    for (const auto& p : passages) s += p.libelle.value_or("-") + "|" + std::to_string(p.texte.size()) + "\n";
    return s;
}

TEST(ElaguerHtml, RemovesOnlyTheElementsWhoseDoubleQuotedClassHoldsAPrunedWord) {
    struct Cas {
        const char* entree;
        const char* balise;
        const char* attendu;
    };
    // In the first case the inner div raises the depth to two and the two end tags bring it back
    // to zero, so "d" survives. Counting the self-closed <div/> as open would leave the depth at
    // one and swallow the "d". A self-closed element with a pruned class is itself kept.
    const Cas cas[] = {
        {"a<div class=\"nav navbox-inner\"><div>b</div>c<div/></div>d", "div", "ad"},
        {"a<DIV CLASS=\"NavBox\">b</Div>c", "div", "ac"},
        {"a<div class=\"thumbinner\">b</div>c", "div", "ac"},  // thumb starting a longer word
        {"a<div class=\"prose\"><div class=\"navbox\">b</div>c</div>d", "div", "a<div class=\"prose\">c</div>d"},
        {"a<div class='navbox'>b</div>c", "div", "a<div class='navbox'>b</div>c"},
        {"a<div class=navbox>b</div>c", "div", "a<div class=navbox>b</div>c"},
        {"a<div class=\"navbox>b</div>c", "div", "a<div class=\"navbox>b</div>c"},  // no closing quote
        {"a<div class=\"navbox\"/>b", "div", "a<div class=\"navbox\"/>b"},
        {"a<div class=\"navbox\">b<div>c", "div", "a"},  // never closed: the rest goes
        {"a</div>b", "div", "a</div>b"},
        {"a<divx class=\"navbox\">b</divx>c", "div", "a<divx class=\"navbox\">b</divx>c"},
        {"a<div\nclass=\"navbox\">b</div\n>c", "div", "ac"},
        {"a<ul class=\"gallery\"><li><ul><li>b</li></ul></li></ul>c<ul><li>d</li></ul>", "ul", "ac<ul><li>d</li></ul>"},
        {"a<ul class=\"gallery\">b</ul>c", "div", "a<ul class=\"gallery\">b</ul>c"},
    };
    // Only elements named by `balise` are pruned: the gallery list survives a call for "div".
    for (const Cas& c : cas) EXPECT_EQ(elaguer_html(c.entree, c.balise), c.attendu) << c.entree;
}

TEST(ElaguerHtml, EachOfTheThirteenClassWordsIsPruned) {
    // Each word stands between two others, so comparing the class value as a whole, or only its
    // start, would miss it.
    for (const char* mot : {"infobox", "taxobox", "bandeau", "navbox", "thumb", "gallery", "catlinks", "references",
                            "zim-footer", "homonymie", "metadata", "noprint", "hatnote"})
        EXPECT_EQ(elaguer_html(std::string("a<div class=\"x ") + mot + " y\">b</div>c", "div"), "ac") << mot;
}

TEST(PassagesDArticle, PrunesTheBlocksThatAreNotProse) {
    // The pruned blocks hold runs of 90 bytes, long enough to show if one leaked into the result.
    // "noexcerpt" removes a paragraph in either case and from an attribute other than class,
    // whereas the single-quoted navbox is kept.
    const std::string prose = x(90, 'p');
    const std::string html =
        "<p>" + prose + "</p>"
        "<table><tr><td><table><tr><td>" + x(90, 't') + "</td></tr></table>" + x(90, 't') + "</td></tr></table>"
        "<table/><figure><figcaption>" + x(90, 'f') + "</figcaption></figure>"
        "<div class=\"infobox\">" + x(90, 'i') + "</div><ul class=\"references\"><li>" + x(90, 'r') + "</li></ul>"
        "<p class=\"mw-empty noexcerpt\">" + x(90, 'n') + "</p><p data-x=\"NoExcerpt\">" + x(90, 'n') + "</p>"
        "<p>Texte<img src=\"c.png\" alt=\"legende\">suite</p></table><div class='navbox'>" + x(10, 'k') + "</div>";
    const auto passages = passages_d_article(html, "Titre");
    ASSERT_EQ(passages.size(), 1u);
    // The image adds neither its alt text nor a blank, so "Texte" and "suite" join. The stray
    // </table> removes nothing, and the last ten bytes come from the single-quoted div.
    EXPECT_EQ(passages[0].texte, prose + "\nTextesuite\n" + x(10, 'k'));
}

TEST(PassagesDArticle, SplitsAtHeadingsAndStopsAtTheEndMatter) {
    const auto p = [](char c) { return "<p>" + x(100, c) + "</p>"; };
    struct Cas {
        const char* nom;
        std::string html;
        std::string attendu;
    };
    // A level-3 or level-4 label is prefixed with the current h2, and a later one replaces it:
    // "Fin" follows "Histoire ancienne", not "Moyen Âge". Before the first h2 it stands alone, as
    // "Avant" does. End-matter phrases must match the whole heading, case included. An h5 is no
    // heading but still breaks the line, hence 4 + 1 + 100 + 1 + 100 = 206 bytes.
    const Cas cas[] = {
        {"no heading", p('a') + p('b'), "-|201\n"},
        {"the title line leaves the lead", "<h1>Eau potable</h1><p> Eau potable </p>" + p('a'), "-|100\n"},
        {"levels and labels",
         p('a') + "<h3>Avant</h3>" + p('b') + "<H2 id=\"h\">Histoire <i>ancienne</i></H2>" + p('c') +
             "<h3>\nMoyen  Âge</h3>" + p('d') + "<h4>Fin</h4>" + p('e') + "<h2>Usage</h2>" + p('f'),
         "-|100\nAvant|100\nHistoire ancienne|100\nHistoire ancienne, Moyen Âge|100\nHistoire ancienne, Fin|100\n"
         "Usage|100\n"},
        {"an end-matter h2 ends the article",
         "<h2>Histoire</h2>" + p('a') + "<h2>Voir aussi</h2>" + p('b') + "<h2>Annexe</h2>" + p('c'), "Histoire|100\n"},
        {"an end-matter h3 removes its own subsection",
         "<h2>Histoire</h2>" + p('a') + "<h3>Références</h3>" + p('b') + "<h3>Suite</h3>" + p('c'),
         "Histoire|100\nHistoire, Suite|100\n"},
        {"each end-matter heading",
         "<h2>A</h2>" + p('a') + "<h3>See also</h3>" + p('b') + "<h3>Footnotes</h3>" + p('b') + "<h3>References</h3>" +
             p('b') + "<h3>Bibliography</h3>" + p('b') + "<h3>Bibliographie</h3>" + p('b') + "<h3>Liens externes</h3>" +
             p('b') + "<h4>External links</h4>" + p('b') + "<h4>Further reading</h4>" + p('b') +
             "<h4>Articles connexes</h4>" + p('b') + "<h4>Notes et références</h4>" + p('b') + "<h2>References</h2>" +
             p('c'),
         "A|100\n"},
        {"a heading that only holds an end-matter phrase",
         "<h2>Voir aussi les cartes</h2>" + p('a') + "<h2>voir aussi</h2>" + p('b'),
         "Voir aussi les cartes|100\nvoir aussi|100\n"},
        {"not headings", "<h5>Cinq</h5><h2x>" + x(100, 'a') + "<h2\r>" + x(100, 'b'), "-|206\n"},
        // Its text is empty, and its section starts with the ">".
        {"a heading without its end tag is three bytes long", "<h2>" + x(100, 'a') + "</h3>", "|101\n"},
    };
    // The title given here matters to the second case, where both lines equal to it disappear from
    // the lead.
    for (const Cas& c : cas) EXPECT_EQ(resume(passages_d_article(c.html, "Eau potable")), c.attendu) << c.nom;
}

TEST(PassagesDArticle, CutsLinesAndGroupsThemIntoPassages) {
    const auto p = [](const std::string& ligne) { return "<p>" + ligne + "</p>"; };
    struct Cas {
        const char* nom;
        std::string html;
        std::string attendu;
    };
    // The 1000-byte limit counts the lines without the line feeds that join them: 500 + 500 fits
    // and gives 1001 bytes. Three lines of 300 give 902, and a fourth would reach 1200, so it
    // opens the next passage with the 99-byte line: 300 + 1 + 99 = 400. In section C, 990 + 20
    // exceeds the limit, and the 20 bytes left alone fall under the 80-byte minimum.
    const Cas cas[] = {
        {"a 1400-byte line is one passage", p(x(1400)), "-|1400\n"},
        {"1500 bytes stay whole", p(x(1500)), "-|1500\n"},
        {"1501 bytes are cut at 1000", p(x(1501)), "-|1000\n-|501\n"},
        // The full stop at byte 599: the piece ends after it; then a hard cut
        // that steps back off the "é" straddling byte 1000.
        {"a 2000-byte line", p(x(599, 'a') + ". " + x(999, 'b') + "é" + x(397, 'c')), "-|600\n-|999\n-|399\n"},
        {"a full stop just beyond byte 333", p(x(333, 'a') + ". " + x(1665, 'b')), "-|334\n-|1000\n-|665\n"},
        {"a full stop at byte 333 is too early", p(x(332, 'a') + ". " + x(1666, 'b')), "-|1000\n-|1000\n"},
        {"short lines group up to 1000 bytes",
         p(x(300)) + p(x(300)) + p(x(300)) + p(x(300)) + p(x(99)) + p(x(1000)), "-|902\n-|400\n-|1000\n"},
        {"a line joins when the sum is 1000", p(x(500)) + p(x(500)), "-|1001\n"},
        {"passages under 80 bytes are dropped",
         "<h2>A</h2>" + p(x(79)) + "<h2>B</h2>" + p(x(80)) + "<h2>C</h2>" + p(x(990)) + p(x(20)), "B|80\nC|990\n"},
    };
    for (const Cas& c : cas) EXPECT_EQ(resume(passages_d_article(c.html, "T")), c.attendu) << c.nom;

    // Lengths do not show which bytes went missing: the full stop stays with the first piece, the
    // blank after it is dropped, and the "é" goes whole to the third.
    const auto coupes = passages_d_article(p(x(599, 'a') + ". " + x(999, 'b') + "é" + x(397, 'c')), "T");
    ASSERT_EQ(coupes.size(), 3u);
    EXPECT_EQ(coupes[0].texte, x(599, 'a') + ".");
    EXPECT_EQ(coupes[1].texte, x(999, 'b'));
    EXPECT_EQ(coupes[2].texte, "é" + x(397, 'c'));
}

TEST(PassagesDArticle, KeepsTheFirst256Passages) {
    std::string html;
    // Two lines of 900 bytes exceed 1000 together, so each section gives two passages. The first
    // 256 therefore cover 128 sections, S0 to S127.
    for (int i = 0; i < 300; ++i) html += "<h2>S" + std::to_string(i) + "</h2><p>" + x(900) + "</p><p>" + x(900) + "</p>";
    const auto passages = passages_d_article(html, "T");
    ASSERT_EQ(passages.size(), passages_max);
    EXPECT_EQ(passages.back().libelle, "S127");
}

}  // namespace
}  // namespace tarvik::wikipedia
