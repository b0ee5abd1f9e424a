// Between the page's picture decoder and its loop: pictures a scene asked
// for whose files are still on their way to the page.
#pragma once

#include <cstddef>
#include <string>

namespace eng {

// How many there are (and the first of them); while there are any, touches wait.
std::size_t picturesOnTheirWay(std::string* first);

} // namespace eng
