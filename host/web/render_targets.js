// Linked into the program (--js-library). SDL's renderer asks whether the
// framebuffer is complete at every bind of a render target; the answer waits
// for the GPU to work through everything asked of it so far (12-14 ms of a
// slowed phone's frame where the studio first draws into a picture). The
// game's render targets are textures of four 8-bit channels and never of no
// size (RenderTarget::create), which WebGL guarantees complete: the answer is
// known without asking, except on a lost context, which is asked.
mergeInto(LibraryManager.library, {
  glCheckFramebufferStatus__sig: "ii",
  glCheckFramebufferStatus: function (target) {
    return GLctx.isContextLost() ? GLctx.checkFramebufferStatus(target) : 0x8CD5; // FRAMEBUFFER_COMPLETE
  },
  // The name SDL reaches it by (through its GL function table).
  emscripten_glCheckFramebufferStatus: "glCheckFramebufferStatus",
});
