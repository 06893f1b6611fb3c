/*
 * Converts a cube between its 54-character text, an array of facelet colours, and cubies with a
 * permutation and orientations. Text passes through the colour array to reach the cubies, and the
 * way back runs in reverse. The corner and edge tables of the header serve both directions, so
 * their facelet and colour orders must agree. Neither reading direction reports an error: what it
 * can't match stays at the zero default.
 */
#include "facecube.h"

#include "cubiecube.h"

namespace kelvaro {

namespace {

constexpr int kCornerFacelets = 3;
constexpr int kEdgeFacelets = 2;
// Orientation index meaning "no U or D colour on this corner".
constexpr int kNoUDFacelet = 3;

}  // namespace

facecube_t get_facecube() {
    facecube_t cube;
    for (int i = 0; i < N_FACELET; ++i) cube.f[i] = i / N_FACELET_PER_FACE;
    return cube;
}

facecube_t get_facecube_fromstring(std::string_view cubeString) {
    facecube_t cube;
    // Taking the smaller length keeps the loop inside both the text and the array.
    const std::size_t n = cubeString.size() < N_FACELET ? cubeString.size() : N_FACELET;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t face = FACE_LETTERS.find(cubeString[i]);
        if (face != std::string_view::npos) cube.f[i] = static_cast<int32_t>(face);
    }
    return cube;
}

std::string to_String(const facecube_t& facecube) {
    std::string text(N_FACELET, '\0');
    for (int i = 0; i < N_FACELET; ++i) {
        const int32_t colour = facecube.f[i];
        if (colour >= 0 && colour < N_FACE) text[i] = FACE_LETTERS[colour];
    }
    return text;
}

// Reads each corner by the two colours that follow its U/D colour clockwise
// and each edge by its colour pair. A position that matches no cubie keeps
// cubie 0 with orientation 0. Centre facelets are never read.
cubiecube_t toCubieCube(const facecube_t& facecube) {
    cubiecube_t cube;  // all cubies 0, all orientations 0
    const auto& f = facecube.f;

    for (int i = 0; i < N_CORNER; ++i) {
        const auto& facelets = cornerFacelet[i];
        // Without U or D the scan ends at 3, which modulo 3 reads the same facelets as 0.
        int ori = 0;
        while (ori < kCornerFacelets && f[facelets[ori]] != U && f[facelets[ori]] != D) ++ori;
        // Colours F, U, R on facelets 8, 9, 20 give ori 1, c1 = R and c2 = F: cubie 0 with
        // orientation 1.
        const int32_t c1 = f[facelets[(ori + 1) % kCornerFacelets]];
        const int32_t c2 = f[facelets[(ori + 2) % kCornerFacelets]];
        for (int k = 0; k < N_CORNER; ++k) {
            // Order matters: R, F is cubie 0, while F, R is cubie 4.
            if (cornerColor[k][1] == c1 && cornerColor[k][2] == c2) {
                cube.cp[i] = k;
                cube.co[i] = static_cast<int8_t>(ori % kNoUDFacelet);
                break;
            }
        }
    }

    for (int i = 0; i < N_EDGE; ++i) {
        const int32_t a = f[edgeFacelet[i][0]];
        const int32_t b = f[edgeFacelet[i][1]];
        for (int k = 0; k < N_EDGE; ++k) {
            if (a == edgeColor[k][0] && b == edgeColor[k][1]) {
                cube.ep[i] = k;
                cube.eo[i] = 0;
                break;
            }
            // R on facelet 5 and U on facelet 10 is cubie 0, flipped.
            if (a == edgeColor[k][1] && b == edgeColor[k][0]) {
                cube.ep[i] = k;
                cube.eo[i] = 1;
                break;
            }
        }
    }
    return cube;
}

facecube_t toFaceCube(const cubiecube_t& cubiecube) {
    // The solved cube supplies the six centres, which the loops below never write.
    facecube_t cube = get_facecube();
    for (int i = 0; i < N_CORNER; ++i) {
        // Indexes cornerColor unchecked, so it must lie in 0..7.
        const int32_t j = cubiecube.cp[i];
        const int ori = cubiecube.co[i];
        // Orientation 1 at position 0 puts cubie 0's U, R, F on facelets 9, 20, 8, undoing the
        // read in toCubieCube.
        for (int n = 0; n < kCornerFacelets; ++n)
            cube.f[cornerFacelet[i][(n + ori) % kCornerFacelets]] = cornerColor[j][n];
    }
    for (int i = 0; i < N_EDGE; ++i) {
        const int32_t j = cubiecube.ep[i];
        const int ori = cubiecube.eo[i];
        for (int n = 0; n < kEdgeFacelets; ++n)
            cube.f[edgeFacelet[i][(n + ori) % kEdgeFacelets]] = edgeColor[j][n];
    }
    return cube;
}

}  // namespace kelvaro
