// Appended to the module: lets ink.js register a WebGL 2 context that the page made itself, so
// that the engine can draw on any canvas (in the document or not, or an OffscreenCanvas in a
// worker) and ink.js can say exactly what is wrong with one it cannot use.
Module['registerContext'] = function (context) {
    return GL.registerContext(context, { majorVersion: 2, minorVersion: 0, enableExtensionsByDefault: 0 });
};
// Undoes registerContext for a surface that could not be made.
Module['unregisterContext'] = function (handle) {
    if (GL.contexts[handle]) GL.deleteContext(handle);
};
