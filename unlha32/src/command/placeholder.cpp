// Keeps the command library non-empty until the command layer lands.
namespace unlha {
void commandLayerPlaceholder() {}
}  // namespace unlha
