/*
 * Declares the graphics types by name, so headers using only pointers or references avoid
 * including each other.
 */
#pragma once

namespace zarn::graphics {

class iengine;
class iresource_cache;
class ieffect2;
class ivertex_declaration;
class ivertex_buffer;
class isurface;
class itexture;
struct constant_buffer_description;
struct state_description;
struct effect2_description;
struct viewport;
struct render_target;

}  // namespace zarn::graphics
