// The QPainter backend.
