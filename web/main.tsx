import { createRoot } from 'react-dom/client';
import { App } from './ui/App';
import './ui/styles/global.css';

createRoot(document.getElementById('root')!).render(<App />);
