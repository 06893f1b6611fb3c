// Pattern solving: the cube G^-1 * S, whose solution turns S into G.

#include <string>

#include "cubiecube.h"
#include "facecube.h"
#include "pattern.h"

namespace kelvaro {

std::string patternize(std::string_view startCube, std::string_view goalCube) {
    const cubiecube_t start = toCubieCube(get_facecube_fromstring(startCube));
    const cubiecube_t goal = toCubieCube(get_facecube_fromstring(goalCube));
    cubiecube_t product = get_cubiecube();
    invCubieCube(goal, product);
    multiply(product, start);
    return to_String(toFaceCube(product));
}

}  // namespace kelvaro
