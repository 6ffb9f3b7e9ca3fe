/*
 * Sorts drawings into the catalogue's categories by their folder and file name. Lists of folders
 * and words feed one constant table, and the lookup goes through it twice: first for rows whose
 * words occur in the file name, then for rows that own the folder. Within each pass the first
 * matching row wins, so the order of the table is part of the rules. The pointers and the span
 * handed out refer to that table; they stay valid while the program runs and are not to be freed.
 */
#include "tools/studio/CatalogueCategories.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Brimora::Studio {

namespace {

// File names are in several languages (many drawings are named in Italian). A word matches
// anywhere in a name ("goldfish"), or with a "^" only where a word begins (a beagle is no eagle).
constexpr std::string_view AnimalFolders[] = {"animals",         "animals/mammals",          "animals/mammals/bears",
                                              "animals/mammals/horses", "animals/mammals/big_cats", "animals/mammals/housecats",
                                              "animals/mammals/dogs",   "animals/amphibian",        "animals/dinosaurs"};
// Words have to be lower case, because the file name is lowered before the search and the words
// are not. Short ones such as "hen" also match inside longer words; the folder test that comes
// first keeps that within the animals.
constexpr std::string_view BirdWords[] = {"bird", "penguin", "pinguin", "owl", "parrot", "duck", "^eagle", "aquila", "acquila",
                                          "gufo", "civetta", "pappagallo", "anatra", "gallina", "hen", "chicken", "rooster",
                                          "gallo", "swan", "cigno", "cigni", "pelican", "flamingo", "toucan", "uccell"};
// A trailing "_" is no marker like "^" but a character to be found: "ape_" matches "ape_01.svg"
// and not "apes.svg".
constexpr std::string_view BugWords[] = {"butterfly", "farfalla", "bee", "ape_", "ladybug", "coccinella", "mosquito", "zanzara",
                                         "scorpion", "spider", "ragno", "ant_", "formica", "beetle", "dragonfly", "libellula",
                                         "snail", "lumaca", "bug"};
constexpr std::string_view FishWords[] = {"fish", "pesce", "pesci", "shark", "squalo", "whale", "balena", "dolphin", "delfino",
                                          "orca", "seal", "foca", "crab", "granchio", "octopus", "polpo", "crawfish",
                                          "lobster", "aragosta", "jellyfish", "medusa", "starfish", "stella_marina", "turtle",
                                          "tartaruga", "seahorse", "cavalluccio"};
constexpr std::string_view FlowerWords[] = {"flower", "fiore", "fiori", "rose", "rosa", "tulip", "tulipano", "daisy",
                                            "margherita", "lily", "giglio", "sunflower", "girasole", "orchid", "orchidea",
                                            "poppy", "papavero", "blossom", "bloem", "blume"};
// Used twice: as the home of the food and as the scope of the fruit. An apple in food/desserts
// therefore goes to the fruit by its name, and a cake beside it stays with the food.
constexpr std::string_view FoodFolders[] = {"food", "food/desserts", "food/breads_and_carbs", "food/meats_and_eggs",
                                            "food/dairy", "food/beverages"};
constexpr std::string_view FruitFolders[] = {"food/fruit", "food/vegetables"};
constexpr std::string_view FruitWords[] = {"apple", "mela", "pear", "pera", "banana", "orange", "arancia", "grape", "uva",
                                           "cherry", "ciliegi", "strawberry", "fragola", "lemon", "limone", "tomato",
                                           "pomodoro", "carrot", "carota", "pepper", "peperon", "melon", "anguria",
                                           "pineapple", "ananas", "fruit", "frutta", "vegetable", "verdura", "pumpkin", "zucca"};
constexpr std::string_view BuildingFolders[] = {"buildings", "buildings/homes", "buildings/furniture"};
constexpr std::string_view VehicleFolders[] = {"transportation", "transportation/vehicles", "transportation/boating"};
constexpr std::string_view PeopleFolders[] = {"people", "people/clothing"};
constexpr std::string_view HolidayWords[] = {"christmas", "natale", "xmas", "santa", "easter", "pasqua", "halloween",
                                             "party", "festa", "birthday", "compleanno", "gift", "regalo", "present",
                                             "balloon", "palloncin", "candle", "candela", "snowman", "pupazzo", "egg", "wreath",
                                             "ornament", "bauble", "valentine"};
constexpr std::string_view MusicFolders[] = {"recreation/music"};
constexpr std::string_view SportFolders[] = {"recreation/sports", "recreation/toys", "recreation/games"};

// Creatures and figures of tales. "dragon" is also a dragonfly, which the bugs take first.
constexpr std::string_view FantasyHome[] = {"animals/fantasy"};
// No row has "unsorted" as its home, so a drawing there finds a category through one of the words
// or not at all. The subfolders of "animals" are not listed, so a dragon in animals/mammals stays
// an animal.
constexpr std::string_view FantasyScope[] = {"animals", "people", "recreation", "recreation/toys", "recreation/party",
                                             "recreation/holiday", "unsorted"};
constexpr std::string_view FantasyWords[] = {"dragon", "drago_", "mermaid", "sirena", "troll", "fairy", "fata_", "unicorn",
                                             "angel_", "alien", "robot", "wizard", "mago_", "witch", "strega", "ghost",
                                             "fantasma", "monster", "mostro", "gnomo", "magic"};
constexpr std::string_view BirdHome[] = {"animals/birds", "animals/birds/penguin"};
constexpr std::string_view FishHome[] = {"animals/fish"};
constexpr std::string_view BugHome[] = {"animals/bugs"};
constexpr std::string_view FlowerHome[] = {"plants/flowers"};
constexpr std::string_view PlantScope[] = {"plants"};
// "plants" is both a home here and the scope of the flowers: plants/rose.svg goes to the flowers
// by its name, plants/fern.svg falls back to this list.
constexpr std::string_view PlantHome[] = {"plants/trees", "plants/trees/evergreen", "plants"};
constexpr std::string_view HolidayHome[] = {"recreation/holiday",           "recreation/holiday/christmas", "recreation/holiday/easter",
                                            "recreation/holiday/thanksgiving", "recreation/holiday/valentines", "recreation/party"};
// Christmas trees, baubles and wreaths are filed with the trees and the decorations.
constexpr std::string_view HolidayScope[] = {"recreation", "plants/trees", "plants/trees/evergreen", "decorations"};

// Order decides where two rows could match; moving fantasy above bugs would turn dragonflies in
// "animals" into dragons. Flowers and plants name each other as parent, and so do fruit and food,
// so code that followed parents from row to row would go round in a circle. The mandala row has no
// folders and no words, so no drawing is ever sorted into it.
constexpr CatalogueCategory Categories[] = {
    {"animals", "an", true, false, AnimalFolders, {}, {}, {}},
    {"birds", "bi", true, false, BirdHome, AnimalFolders, BirdWords, "animals"},
    {"ocean", "oc", true, false, FishHome, AnimalFolders, FishWords, "animals"},
    {"bugs", "bu", false, false, BugHome, AnimalFolders, BugWords, "animals"},
    {"fantasy", "fa", false, false, FantasyHome, FantasyScope, FantasyWords, {}},
    {"flowers", "fl", true, false, FlowerHome, PlantScope, FlowerWords, "plants"},
    {"plants", "pl", true, false, PlantHome, {}, {}, "flowers"},
    {"fruit", "fr", true, false, FruitFolders, FoodFolders, FruitWords, "food"},
    {"food", "fo", false, false, FoodFolders, {}, {}, "fruit"},
    {"buildings", "bd", false, false, BuildingFolders, {}, {}, {}},
    {"vehicles", "ve", true, false, VehicleFolders, {}, {}, {}},
    {"people", "pe", false, false, PeopleFolders, {}, {}, {}},
    {"holidays", "ho", false, false, HolidayHome, HolidayScope, HolidayWords, {}},
    {"music", "mu", false, false, MusicFolders, {}, {}, {}},
    {"sports", "sp", false, false, SportFolders, {}, {}, {}},
    {"mandala", "ma", true, true, {}, {}, {}, {}},
};

// Compares whole strings: a list holding "animals" does not hold "animals/birds", which is why
// subfolders are listed one by one.
bool Holds(std::span<const std::string_view> list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

std::span<const CatalogueCategory> CatalogueCategories() { return Categories; }

const CatalogueCategory* CategoryOfSource(std::string_view path) {
    // A bare file name has no folder to go by and gets no category. The folder must be spelled
    // exactly as in the lists, so a path with the source folder still in front matches nothing.
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return nullptr;
    const std::string_view folder = path.substr(0, slash);
    std::string name(path.substr(slash + 1));
    // The cast matters for letters beyond ASCII: where char is signed they are negative, and
    // tolower is not defined for such values.
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // For animals/mammals/Seal_02.svg the animals row is skipped because it has no words, the
    // birds' words do not occur, and "seal" makes it an ocean drawing before the second pass is
    // reached.
    for (const CatalogueCategory& c : Categories) {
        if (c.words.empty() || !(Holds(c.home, folder) || Holds(c.scope, folder)))
            continue;
        // word is a copy of the view, so cutting off its "^" leaves the table as it is.
        for (std::string_view word : c.words) {
            const bool atStart = word.starts_with('^');
            if (atStart)
                word.remove_prefix(1);
            // Every occurrence is tried, since the first may sit inside a word: in
            // "beagle_eagle.svg" the match at 1 follows a "b" and is refused, the one at 7 follows
            // "_" and counts.
            for (size_t at = name.find(word); at != std::string::npos; at = name.find(word, at + 1))
                if (!atStart || at == 0 || !std::isalpha(static_cast<unsigned char>(name[at - 1])))
                    return &c;
        }
    }
    // A pass of its own: in a single one the animals, first in the table, would take a seal by its
    // folder before the ocean's words were looked at.
    for (const CatalogueCategory& c : Categories)
        if (Holds(c.home, folder))
            return &c;
    return nullptr;
}

// The id has to match exactly, upper and lower case included; an unknown one gives null, which the
// caller must test for.
const CatalogueCategory* FindCatalogueCategory(std::string_view id) {
    auto it = std::find_if(std::begin(Categories), std::end(Categories), [&](const CatalogueCategory& c) { return c.id == id; });
    return it == std::end(Categories) ? nullptr : &*it;
}

} // namespace Brimora::Studio
