#include "game/world_map.hpp"

const std::string_view TerritoryNames[TerritoryCount] = {
    "Afghanistan", "Alaska",    "Alberta",      "Argentina",    "Brazil",  "Mexico",    "China",
    "Zaire",       "E. Africa", "E. Australia", "E. US",        "Libya",   "France",    "Greenland",
    "England",     "India",     "Borneo",       "Irkutsk",      "Japan",   "Kamchatka", "Madagascar",
    "Iraq",        "Mongolia",  "New Guinea",   "W. Africa",    "Germany", "Yukon",     "Ontario",
    "Peru",        "Quebec",    "Scandinavia",  "Siam",         "Siberia", "S. Africa", "Italy",
    "Ukraine",     "Ural",      "Venezuela",    "W. Australia", "Spain",   "W. US",     "Taimyr",
};

const Continent Continents[ContinentCount] = {
    {"Africa", 3, Territories({8, 9, 12, 21, 25, 34})},
    {"Asia", 7, Territories({1, 7, 16, 18, 19, 20, 22, 23, 32, 33, 37, 42})},
    {"Australia", 2, Territories({10, 17, 24, 39})},
    {"Europe", 5, Territories({13, 15, 26, 31, 35, 36, 40})},
    {"N. America", 5, Territories({2, 3, 6, 11, 14, 27, 28, 30, 41})},
    {"S. America", 2, Territories({4, 5, 29, 38})},
};

const TerritorySet Neighbours[TerritoryCount] = {
    Territories({7, 16, 22, 36, 37}),       // 1
    Territories({3, 20, 27}),               // 2
    Territories({2, 27, 28, 41}),           // 3
    Territories({5, 29}),                   // 4
    Territories({4, 25, 29, 38}),           // 5
    Territories({11, 38, 41}),              // 6
    Territories({1, 16, 23, 32, 33, 37}),   // 7
    Territories({9, 25, 34}),               // 8
    Territories({8, 12, 21, 22, 25, 34}),   // 9
    Territories({24, 39}),                  // 10
    Territories({6, 28, 30, 41}),           // 11
    Territories({9, 22, 25, 35}),           // 12
    Territories({15, 26, 31, 40}),          // 13
    Territories({15, 27, 30}),              // 14
    Territories({13, 14, 31}),              // 15
    Territories({1, 7, 22, 32}),            // 16
    Territories({24, 32, 39}),              // 17
    Territories({20, 23, 33, 42}),          // 18
    Territories({20, 23}),                  // 19
    Territories({2, 18, 19, 23, 42}),       // 20
    Territories({9, 34}),                   // 21
    Territories({1, 9, 12, 16, 35, 36}),    // 22
    Territories({7, 18, 19, 20, 33}),       // 23
    Territories({10, 17, 39}),              // 24
    Territories({5, 8, 9, 12, 35, 40}),     // 25
    Territories({13, 31, 35, 36, 40}),      // 26
    Territories({2, 3, 14, 28}),            // 27
    Territories({3, 11, 27, 30, 41}),       // 28
    Territories({4, 5, 38}),                // 29
    Territories({11, 14, 28}),              // 30
    Territories({13, 15, 26, 36}),          // 31
    Territories({7, 16, 17}),               // 32
    Territories({7, 18, 23, 37, 42}),       // 33
    Territories({8, 9, 21}),                // 34
    Territories({12, 22, 25, 26, 36, 40}),  // 35
    Territories({1, 22, 26, 31, 35, 37}),   // 36
    Territories({1, 7, 33, 36}),            // 37
    Territories({5, 6, 29}),                // 38
    Territories({10, 17, 24}),              // 39
    Territories({13, 25, 26, 35}),          // 40
    Territories({3, 6, 11, 28}),            // 41
    Territories({18, 20, 33}),              // 42
};
