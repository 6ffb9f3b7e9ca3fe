#pragma once

#include <span>
#include <string_view>

namespace Brimora::Studio {

// A category of the shipped catalogue. Its id is also the text key of its name, the name of
// its promotion tile and, after "top_", of its carousel banner. Picture ids are the prefix and
// a two-digit number; the first picture of a shipped category also ships with the app.
struct CatalogueCategory {
    std::string_view id;
    std::string_view prefix;
    bool shipped;
    bool procedural; // drawn by the studio's mandala generator, not listed in the manifest
    // Where curation finds its drawings: every drawing of a home folder (a folder's subfolders
    // are not included), and the drawings of the scope folders whose file name holds one of
    // the words. Words win over homes, so a penguin among the animals goes to the birds.
    std::span<const std::string_view> home;
    std::span<const std::string_view> scope;
    std::span<const std::string_view> words;
    // Where curation puts this category's drawings when it finds too few for a category of
    // their own; empty: nowhere, the category is left out.
    std::string_view parent;
};

std::span<const CatalogueCategory> CatalogueCategories();
const CatalogueCategory* FindCatalogueCategory(std::string_view id);

// The category of the drawing at `path` (below the source folder), or none.
const CatalogueCategory* CategoryOfSource(std::string_view path);

} // namespace Brimora::Studio
