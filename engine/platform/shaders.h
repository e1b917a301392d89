#pragma once
// GLSL sources of the world and sky passes. Written to the common subset of
// GLSL 330 core and GLSL ES 300, so the same bodies run on desktop and mobile; only
// the version header differs.
namespace sf::platform::shaders {

const char* header(bool gles);
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kSkyBakeVertex;
extern const char* const kSkyBakeFragment;
extern const char* const kSkyDomeVertex;
extern const char* const kSkyDomeFragment;
extern const char* const kSunVertex;
extern const char* const kSunFragment;

}  // namespace sf::platform::shaders
